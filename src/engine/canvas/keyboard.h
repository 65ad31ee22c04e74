#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/async/ref.h"
#include "engine/core/math.h"

namespace zembrel {

class InputField;

// Carries typing from the host to the input field that has the focus, at once (`Shared<Keyboard>()`).
class Keyboard {
 public:
  // While this is true the host should let the input method compose.
  bool WantsText() const { return static_cast<bool>(focused); }
  // On the screen, for the input method's candidate window.
  Rect CaretRect() const;

  void Type(std::string_view text);
  // What the input method shows but has not committed; empty when it has finished.
  void Compose(std::string_view text);
  // Each stroke or repeat of a key, named in lower case. True when a field has the focus: the game must then not hear
  // it.
  bool Key(std::string_view name, bool shift = false, bool control = false);

  Ref<InputField> Focused() const { return focused; }

  // The host connects these; without them nothing is copied or pasted.
  std::function<std::string()> readClipboard;
  std::function<void(const std::string&)> writeClipboard;

 private:
  friend class InputField;

  Ref<InputField> focused;
};

}  // namespace zembrel
