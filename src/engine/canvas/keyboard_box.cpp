/*
 * Opens a text box from the "KeyboardBox" template and reports to its opener through a shared
 * session. The box holds that session weakly: `OnTextChanged` copies the text into it, and `Close`
 * writes the final status and destroys the box. `OnUpdate` cancels once nobody holds the session,
 * and otherwise keeps the field focused.
 */
#include "engine/canvas/keyboard_box.h"

#include <fmt/format.h>

#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"

namespace zembrel {

ZEMBREL_COMPONENT(KeyboardBox);

void KeyboardBox::Describe(Fields<KeyboardBox>& f) {
  f.Add(FIELD(field))
      .Add(FIELD(typed))
      .Add(FIELD(hint))
      .Add(FIELD(counter))
      .Add(FIELD(cancelButton))
      .Add(FIELD(sendButton))
      .Method("OnTextChanged", &KeyboardBox::OnTextChanged)
      .Method("Send", &KeyboardBox::Send)
      .Method("Cancel", &KeyboardBox::Cancel);
}

std::shared_ptr<const KeyboardSession> KeyboardBox::Open(const KeyboardOptions& options) {
  if (const Ref<KeyboardBox> open = World::Current().FindComponent<KeyboardBox>()) open->Cancel();
  const auto opened = std::make_shared<KeyboardSession>();
  const Ref<KeyboardBox> box = Instantiate("KeyboardBox")->Get<KeyboardBox>();
  box->session = opened;
  box->Show(options);
  return opened;
}

void KeyboardBox::OnUpdate() {
  if (session.expired()) return Cancel();
  // A press on the box's own frame must not end the typing.
  field->Activate();
}

void KeyboardBox::Show(const KeyboardOptions& options) {
  if (options.rightToLeft) TurnRound();
  hint->SetText(options.placeholder);
  field->SetMultiLine(options.multiLine);
  field->SetContent(options.secure ? InputContent::Password : InputContent::Standard);
  // The limit must be set before the text, which is cut to it.
  field->SetCharacterLimit(options.characterLimit);
  field->SetTextWithoutNotify(options.text);
  field->Activate();
  // Setting the text raised no event, so the session and the counter are filled by hand.
  OnTextChanged();
}

// The two buttons stand at mirrored places, so swapping their places mirrors the row.
void KeyboardBox::TurnRound() {
  for (const Ref<Text>& label : {typed, hint}) label->SetAlign(TextAlign::TopRight);
  const auto place = [](const Object& button) {
    return std::tuple(button.AnchorMin(), button.AnchorMax(), button.Pivot(), button.AnchoredPosition());
  };
  const auto put = [](Object& button, const auto& at) {
    const auto& [min, max, pivot, position] = at;
    button.SetAnchors(min, max);
    button.SetPivot(pivot);
    button.SetAnchoredPosition(position);
  };
  // A copy of the values, since the next line overwrites the cancel button's place.
  const auto cancelAt = place(*cancelButton);
  put(*cancelButton, place(*sendButton));
  put(*sendButton, cancelAt);
}

void KeyboardBox::OnTextChanged() {
  if (const auto watched = session.lock()) watched->text = field->GetText();
  const int limit = field->CharacterLimit();
  // Counts in the limit's own units: "hello" with a limit of 16 gives "5/16".
  counter->SetText(limit > 0 ? fmt::format("{}/{}", Utf16Length(field->GetText()), limit) : "");
}

void KeyboardBox::Close(KeyboardStatus status) {
  // Emptying `session` lets the first status stand: `OnDestroy` calls `Cancel`, which would
  // otherwise turn Done into Canceled.
  if (const auto watched = std::exchange(session, {}).lock()) watched->status = status;
  GetObject().SetActive(false);
  GetObject().Destroy();
}

}  // namespace zembrel
