#pragma once

#include <memory>
#include <string>

#include "engine/scene/component.h"

namespace zembrel {

class InputField;
class Text;

struct KeyboardOptions {
  std::string text{};
  std::string placeholder{};  // in display order, like any label's text
  int characterLimit = 0;     // UTF-16 units; 0 is none
  bool multiLine = false;
  bool secure = false;
  // The interface reads from the right: the text keeps to the right, and the buttons change sides.
  bool rightToLeft = false;
};

enum class KeyboardStatus { Visible, Done, Canceled };

// What the opener of a keyboard box watches.
struct KeyboardSession {
  KeyboardStatus status = KeyboardStatus::Visible;
  std::string text;
};

// Stands in for a phone's on-screen keyboard: a modal text box above everything else. Enter or the send button finish
// it; Escape or a tap beside it cancel it.
class KeyboardBox : public Component {
 public:
  static void Describe(Fields<KeyboardBox>& f);
  // Cancels a box that is open already. The new one also closes when the last holder of its session lets go.
  static std::shared_ptr<const KeyboardSession> Open(const KeyboardOptions& options);

 private:
  void OnUpdate() override;
  void OnDestroy() override { Cancel(); }

  void Show(const KeyboardOptions& options);
  void OnTextChanged();
  void Send() { Close(KeyboardStatus::Done); }
  void Cancel() { Close(KeyboardStatus::Canceled); }
  void Close(KeyboardStatus status);
  void TurnRound();

  Ref<InputField> field;
  Ref<Text> typed;  // the field's label
  Ref<Text> hint;
  Ref<Text> counter;
  Ref<Object> cancelButton;
  Ref<Object> sendButton;
  std::weak_ptr<KeyboardSession> session;
};

}  // namespace zembrel
