/*
 * Translates SDL events into calls on the shared `Input` and `Keyboard`, and switches the system's
 * text input on and off. Pointer positions pass through the viewport from window points to screen
 * coordinates, while keys go by lower-case names. `UpdateTextInput` can be called every frame, as
 * it compares what the keyboard wants with SDL's own state and keeps none itself.
 */
#include "engine/host/window_input.h"

#include <SDL.h>

#include "engine/canvas/input.h"
#include "engine/canvas/keyboard.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/keys.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

std::string KeyName(const SDL_Keysym& key) {
  // Keypad Enter shares the name of the main Return key, so code that looks for `return` hears
  // both.
  if (key.sym == SDLK_KP_ENTER) {
    return "return";
  }
  // On a Cyrillic or Arabic layout, Ctrl+V is still the key where V would be.
  const bool isLatinOrSpecial = key.sym < 0x80 || (key.sym & SDLK_SCANCODE_MASK) != 0;
  // Codes below 0x80 are ASCII, and the mask marks keys without a character, such as arrows. The
  // Cyrillic em, 0x43C, passes neither test, so on a Russian layout its key is named by position:
  // `v`.
  return ToLower(isLatinOrSpecial ? SDL_GetKeyName(key.sym) : SDL_GetScancodeName(key.scancode));
}

void ReportButton(const SDL_MouseButtonEvent& event, const Viewport& viewport) {
  if (event.button != SDL_BUTTON_LEFT) {
    return;
  }
  const Vec2 point = viewport.ToScreen(Vec2(event.x, event.y));
  if (event.state == SDL_PRESSED) {
    Shared<Input>().PointerDown(kMouse, point);
  } else {
    Shared<Input>().PointerUp(kMouse, point);
  }
}

}  // namespace

void ReportInput(const SDL_Event& event, const Viewport& viewport) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: ReportButton(event.button, viewport); break;
    case SDL_MOUSEMOTION:
      Shared<Input>().PointerMove(kMouse, viewport.ToScreen(Vec2(event.motion.x, event.motion.y)));
      break;
    case SDL_MOUSEWHEEL: Shared<Input>().Wheel({event.wheel.preciseX, event.wheel.preciseY}); break;
    case SDL_KEYDOWN:
      ReportKeyDown({.name = KeyName(event.key.keysym),
                     .shift = (event.key.keysym.mod & KMOD_SHIFT) != 0,
                     .control = (event.key.keysym.mod & KMOD_CTRL) != 0});
      break;
    case SDL_KEYUP: Shared<Input>().KeyUp(KeyName(event.key.keysym)); break;
    case SDL_TEXTINPUT: Shared<Keyboard>().Type(event.text.text); break;
    case SDL_TEXTEDITING: Shared<Keyboard>().Compose(event.edit.text); break;
    case SDL_TEXTEDITING_EXT: {
      // SDL hands over ownership of this text, unlike that of the two cases above, which lies
      // inside the event.
      const std::unique_ptr<char, decltype(&SDL_free)> text(event.editExt.text, SDL_free);
      Shared<Keyboard>().Compose(text.get());
      break;
    }
    default: break;
  }
}

void UpdateTextInput(const Viewport& viewport) {
  const bool wanted = Shared<Keyboard>().WantsText();
  if (wanted) {
    const Rect caret = Shared<Keyboard>().CaretRect();
    // The screen's y grows upwards and the window's downwards, so the caret's top is `Max().y`,
    // and the opposite corner less this one gives a positive size.
    const glm::ivec2 topLeft = viewport.ToWindow({caret.min.x, caret.Max().y});
    const glm::ivec2 size = glm::ivec2(viewport.ToWindow({caret.Max().x, caret.min.y})) - topLeft;
    const SDL_Rect area{topLeft.x, topLeft.y, size.x, size.y};
    SDL_SetTextInputRect(&area);
  }
  // SDL is told to start or stop only on a change, though the caret's place is renewed at every
  // call while text is wanted.
  if (wanted && !SDL_IsTextInputActive()) {
    SDL_StartTextInput();
  } else if (!wanted && SDL_IsTextInputActive()) {
    SDL_StopTextInput();
  }
}

}  // namespace zembrel
