/*
 * Hands the host's text, compositions and keys to the focused input field; without one, typing is
 * dropped and `Key` answers false, leaving the stroke to the game.
 */
#include "engine/canvas/keyboard.h"

#include "engine/canvas/input_field.h"

namespace zembrel {

Rect Keyboard::CaretRect() const { return focused ? focused->CaretOnScreen() : Rect(); }

void Keyboard::Type(std::string_view text) {
  if (focused) focused->Insert(text);
}

void Keyboard::Compose(std::string_view text) {
  if (focused) focused->Compose(text);
}

bool Keyboard::Key(std::string_view name, bool shift, bool control) {
  if (!focused) return false;
  focused->HandleKey(name, shift, control);
  return true;
}

}  // namespace zembrel
