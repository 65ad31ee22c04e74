/*
 * Turns keys, typed text and pointer presses into edits, and shows the result in a label. The
 * focus is one reference in `Shared<Keyboard>()`, which passes typing to `Insert`, `Compose` and
 * `HandleKey`. These change `edit`, and `Commit` then copies it to `text`, refreshes the label and
 * reports a change. Text that is still being composed stays in `composition` and is merged in for
 * display. `OnCreate` must have set `marks` before anything can be shown.
 */
#include "engine/canvas/input_field.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/edit_marks.h"
#include "engine/canvas/input.h"
#include "engine/canvas/keyboard.h"
#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

constexpr double kBlinkPeriod = 1.06;
constexpr char16_t kBullet = u'\u2022';
// Room for the caret at either end, and for letters that reach beyond their line.
constexpr Vec2 kClipPadding{4, 6};
// An x beyond the end of a line, so that asking the layout for the offset there gives the line's
// last caret place.
constexpr float kFarAway = 1e5f;

}  // namespace

ZEMBREL_COMPONENT(InputField);

void InputField::Describe(Fields<InputField>& f) {
  f.Add(FIELD(textComponent))
      .Add(FIELD(placeholder))
      .Add(FIELD(text))
      .Add(FIELD(characterLimit))
      .Add(FIELD(multiLine))
      .Add(FIELD(content))
      .Add(FIELD(interactable))
      .Add(FIELD(autoFocus))
      .Add(FIELD(next))
      .Add(FIELD(selectionColor))
      .Add(FIELD(onValueChanged))
      .Add(FIELD(onSelect))
      .Add(FIELD(onSubmit))
      .Add(FIELD(onCancel))
      .Add(FIELD(onEndEdit))
      .Method("Activate", &InputField::Activate);
}

void InputField::SetText(std::string_view value) {
  const std::string before = text;
  SetTextWithoutNotify(value);
  // Compared after the editor has had its say: with a limit of 3, setting "abcd" over "abc" raises
  // nothing.
  if (text != before) onValueChanged.Emit(std::string(text));
}

void InputField::SetTextWithoutNotify(std::string_view value) {
  edit.limit = characterLimit;
  edit.SetText(value);
  text = ToUtf8(edit.Text());
  Refresh();
}

void InputField::SetCharacterLimit(int value) {
  characterLimit = value;
  // Runs the present text through the editor again to cut it. The argument is a view of `text`
  // itself, which works because the editor reads it before `text` is assigned.
  SetText(text);
}

void InputField::SetMultiLine(bool value) {
  multiLine = value;
  Refresh();
}

void InputField::SetContent(InputContent value) {
  content = value;
  Refresh();
}

bool InputField::IsInteractable() const { return interactable && CanvasGroup::AllowsInteraction(GetObject()); }

void InputField::SetInteractable(bool value) {
  interactable = value;
  if (!value) Deactivate();
}

bool InputField::IsFocused() const { return Shared<Keyboard>().focused == this; }

void InputField::Activate() {
  if (IsFocused() || !IsRunning() || !IsInteractable()) return;
  if (const Ref<InputField> other = Shared<Keyboard>().focused) other->Deactivate();
  // The other field's `onEndEdit` handlers have just run and may have switched this field off.
  if (!IsRunning()) return;
  Shared<Keyboard>().focused = this;
  pressesElsewhere = Shared<Input>().OnPress().Subscribe([this](const PointerEvent& event) {
    if (!event.hit || !event.hit->IsInside(GetObject())) Deactivate();
  });
  edit.MoveTo(edit.Length());
  Refresh();
  onSelect.Emit();
}

void InputField::Deactivate() {
  if (!IsFocused()) return;
  // The focus goes first, so a handler of `onEndEdit` that calls this again returns at once. An
  // unfinished composition is dropped, not inserted.
  Shared<Keyboard>().focused = nullptr;
  pressesElsewhere = {};
  composition.clear();
  edit.MoveTo(edit.Length());
  Refresh();
  onEndEdit.Emit(std::string(text));
}

void InputField::OnPointerDown(const PointerEvent& event) {
  Activate();
  // Must follow `Activate`, which puts the caret at the end. If the focus was refused, this does
  // nothing.
  PlaceCaret(event.position, false);
}

void InputField::OnDrag(const PointerEvent& event) { PlaceCaret(event.position, true); }

void InputField::OnCreate() {
  Object& label = textComponent->GetObject();
  textComponent->SetRichText(false);
  textComponent->SetOrder(TextOrder::Logical);
  // Offsets in the label's layout are used as offsets in `edit`, so the label must not drop or
  // reorder characters.
  textComponent->SetKeepsEveryCharacter(true);
  textComponent->SetOverflow(TextOverflow::Overflow);
  label.GetOrAdd<ClipMask>()->SetPadding(kClipPadding);
  marks = label.GetOrAdd<EditMarks>();
  // Reads `content` at each call, so a later `SetContent` applies to what is typed next. For an
  // integer '7' passes, while '-' gives 0 and is refused.
  AddValidator([this](char32_t typed) -> char32_t {
    return content != InputContent::Integer || (typed >= U'0' && typed <= U'9') ? typed : 0;
  });
  SetTextWithoutNotify(text);
}

void InputField::OnDisable() { Deactivate(); }

void InputField::OnUpdate() {
  if (autoFocus && IsInteractable()) {
    autoFocus = false;
    Activate();
  }
  if (!IsFocused()) return;
  RefreshMarks();
  // A canvas group can forbid interaction without a call to `SetInteractable`, so this is asked at
  // each update.
  if (!IsInteractable()) Deactivate();
}

void InputField::Insert(std::string_view typed) {
  composition.clear();
  edit.Insert(typed);
  Commit();
}

void InputField::Compose(std::string_view value) {
  composition = ToUtf16(value);
  // The composition takes the place of the selection, which goes as soon as composing starts.
  // `text` does not hold the composition until `Insert` brings the final characters.
  if (!composition.empty()) edit.EraseTo(edit.Caret());
  Commit();
}

void InputField::HandleKey(std::string_view name, bool shift, bool control) {
  // Enter and the arrows belong to the input method while it composes.
  if (!composition.empty()) return;
  const bool enter = name == "return" || name == "enter" || name == "keypad enter";
  if (enter && shift && multiLine) return Insert("\n");
  if (name == "tab" && next) return next->Activate();
  if (enter || name == "escape") {
    // Raised while the field still has the focus; `Deactivate` then raises `onEndEdit`.
    enter ? onSubmit.Emit(std::string(text)) : onCancel.Emit();
    return Deactivate();
  }

  if (name == "backspace" || name == "delete") {
    edit.EraseTo(edit.Next(control ? Boundary::Word : Boundary::Character, name == "delete" ? 1 : -1));
  } else if (edit.HasSelection() && !shift && (name == "left" || name == "right")) {
    // With units 2 to 5 selected, left goes to 2 and right to 5, without a further step.
    edit.MoveTo(name == "left" ? edit.SelectionBegin() : edit.SelectionEnd());
  } else if (const auto target = TargetOf(name, control)) {
    edit.MoveTo(*target, shift);
  } else if (control) {
    HandleShortcut(name);
  }
  // Also runs after mere caret moves: it restarts the blink, so the caret stays visible while it
  // travels.
  Commit();
}

void InputField::HandleShortcut(std::string_view name) {
  const Keyboard& keyboard = Shared<Keyboard>();
  if (name == "a") {
    edit.MoveTo(0);
    edit.MoveTo(edit.Length(), true);
  }
  if (name == "v" && keyboard.readClipboard) edit.Insert(keyboard.readClipboard());
  // A password can be neither copied nor cut. Without a clipboard to write to, a cut must not
  // erase the text either.
  if (!edit.HasSelection() || content == InputContent::Password || !keyboard.writeClipboard) return;
  if (name == "c" || name == "x") keyboard.writeClipboard(ToUtf8(edit.Selection()));
  if (name == "x") edit.EraseTo(edit.Caret());
}

// The offset that a movement key leads to, or nothing for other keys, which `HandleKey` may then
// take as shortcuts. Lines are told apart by address, so `line` must remain a reference into
// `layout.lines`.
std::optional<int> InputField::TargetOf(std::string_view key, bool control) const {
  const TextLayout& layout = textComponent->Layout();
  const Rect caret = layout.CaretAt(edit.Caret());
  const TextLine& line = layout.LineAt(edit.Caret());
  const bool onLastLine = &line == &layout.lines.back();
  if (key == "left" || key == "right") {
    // Arrows follow the screen: right steps by 1 in a left-to-right line and by -1 in a
    // right-to-left one.
    return edit.Next(control ? Boundary::Word : Boundary::Character, (key == "right") != line.rightToLeft ? 1 : -1);
  }
  if (key == "up") return &line == &layout.lines.front() ? 0 : layout.OffsetAt(caret.Center() + caret.size);
  if (key == "down") return onLastLine ? edit.Length() : layout.OffsetAt(caret.Center() - caret.size);
  if (key == "home") return control ? 0 : line.begin;
  if (key != "end") return std::nullopt;
  if (control || onLastLine) return edit.Length();
  return layout.OffsetAt({line.rightToLeft ? -kFarAway : kFarAway, caret.Center().y});
}

void InputField::PlaceCaret(Vec2 screenPoint, bool select) {
  // While composing, the label holds characters that `edit` lacks, so an offset found in the label
  // would not fit the editor.
  if (!IsFocused() || !composition.empty()) return;
  const Vec2 point = ScreenToLocal(textComponent->GetObject(), screenPoint) - marks->Scroll();
  edit.MoveTo(textComponent->Layout().OffsetAt(point), select);
  Refresh();
}

Rect InputField::CaretOnScreen() const {
  const Rect caret = textComponent->Layout().CaretAt(edit.Caret());
  return LocalToScreen(textComponent->GetObject()).Bounds({caret.min + marks->Scroll(), caret.size});
}

void InputField::Commit() {
  const std::string before = std::exchange(text, ToUtf8(edit.Text()));
  // Comes before the event, so that handlers find the label up to date.
  Refresh();
  if (text != before) onValueChanged.Emit(std::string(text));
}

void InputField::Refresh() {
  edit.multiLine = multiLine;
  if (!marks) return;
  std::u16string shown = edit.Text();
  shown.insert(edit.Caret(), composition);
  // One bullet for each UTF-16 unit keeps the offsets equal to those in `edit`; a character of two
  // units shows two.
  if (content == InputContent::Password) shown.assign(shown.size(), kBullet);
  textComponent->SetWrap(multiLine);
  textComponent->SetText(ToUtf8(shown));
  if (placeholder) placeholder->SetActive(shown.empty());
  blinkStart = Time::UnscaledSeconds();
  RefreshMarks();
}

// Offsets here count in the shown text. With the caret at 3 and two composed units, the caret is
// drawn at 5 and the range from 3 to 5 marks the composition.
void InputField::RefreshMarks() {
  const int composed = static_cast<int>(composition.size());
  const bool lit = std::fmod(Time::UnscaledSeconds() - blinkStart, kBlinkPeriod) < kBlinkPeriod / 2;
  marks->Show({.editing = IsFocused(),
               .caretShown = IsFocused() && lit && !edit.HasSelection(),
               .caret = edit.Caret() + composed,
               .begin = edit.SelectionBegin(),
               .end = edit.SelectionEnd() + composed,
               .composing = composed > 0,
               .selectionColor = selectionColor});
}

}  // namespace zembrel
