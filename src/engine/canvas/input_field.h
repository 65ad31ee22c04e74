#pragma once

#include <string>

#include "engine/canvas/pointer.h"
#include "engine/canvas/text_edit.h"
#include "engine/scene/event.h"

namespace zembrel {

class EditMarks;
class Text;

enum class InputContent { Standard, Integer, Password };

constexpr std::string_view EnumNames(InputContent) { return "standard integer password"; }

// A box to type in. It holds text in logical order and shows it without markup. A press gives it the focus; Enter,
// Escape, a press elsewhere and being switched off take it away. Shift+Enter breaks the line in a multi-line field.
//
//   <Image name="Name" sprite="field">
//     <InputField textComponent="Text" placeholder="Hint" characterLimit="16"/>
//     <Text name="Hint" .../>  <Text name="Text" anchor="fill" inset="30 10" align="left"/>
//   </Image>
//
// Fields: textComponent, placeholder (an object shown while it is empty), text, characterLimit (UTF-16 units; 0 is
// none), multiLine, content (standard, integer, password), interactable, selectionColor, autoFocus (it takes the focus
// once, as soon as it can), next (the field that Tab moves to), and the events.
class InputField : public Component, public IPressHandler, public IDragHandler {
 public:
  static void Describe(Fields<InputField>& f);

  const std::string& GetText() const { return text; }
  // Cut to the limit. Raises `onValueChanged` if the text changes.
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);

  int CharacterLimit() const { return characterLimit; }
  void SetCharacterLimit(int value);
  void SetMultiLine(bool value);
  void SetContent(InputContent value);
  // Sees each character that is typed or pasted, and answers it, another, or 0 to refuse it.
  void AddValidator(TextEdit::Validator validator) { edit.validators.push_back(std::move(validator)); }
  bool IsInteractable() const;
  void SetInteractable(bool value);
  Ref<Object> Placeholder() const { return placeholder; }

  bool IsFocused() const;
  // Takes the focus, with the caret at the end.
  void Activate();
  // Raises `onEndEdit` if it had the focus.
  void Deactivate();

  Event<std::string> onValueChanged;
  Event<> onSelect;              // it has taken the focus
  Event<std::string> onSubmit;   // Enter; `onEndEdit` follows
  Event<> onCancel;              // Escape; `onEndEdit` follows, and the text stays
  Event<std::string> onEndEdit;  // it has lost the focus

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent&) override {}
  void OnDrag(const PointerEvent& event) override;

 private:
  friend class Keyboard;

  void OnCreate() override;
  void OnDisable() override;
  void OnUpdate() override;

  void Insert(std::string_view typed);
  void Compose(std::string_view value);
  void HandleKey(std::string_view name, bool shift, bool control);
  void HandleShortcut(std::string_view name);
  std::optional<int> TargetOf(std::string_view key, bool control) const;
  void PlaceCaret(Vec2 screenPoint, bool select);
  Rect CaretOnScreen() const;

  // Shows the editor's text and raises `onValueChanged` if it is new.
  void Commit();
  void Refresh();
  void RefreshMarks();

  Ref<Text> textComponent;
  Ref<Object> placeholder;
  std::string text;
  int characterLimit = 0;
  bool multiLine = false;
  InputContent content = InputContent::Standard;
  bool interactable = true;
  bool autoFocus = false;
  Ref<InputField> next;
  Color selectionColor = Color::FromRgb(0x4a86ff).WithAlpha(0.4f);

  TextEdit edit;
  std::u16string composition;
  Ref<EditMarks> marks;
  double blinkStart = 0;
  Subscription pressesElsewhere;
};

}  // namespace zembrel
