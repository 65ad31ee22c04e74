/*
 * Three dialogs, each of which answers its opener through `GetReturnValue`. In the clan change and
 * the emblem dialog a tap stores the answer and closes, so the answer has to be set first. The
 * edit dialog stores a running save instead, which may still be waiting when the dialog goes, and
 * closes itself once that save has gone through.
 */
#include "social/ui/clans/clan_dialogs.h"

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "social/backend/clan_membership.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "ui/close_when_on_top.h"

namespace zembrel::social {
namespace {

// Takes both records by value, so the coroutine holds its own copies and can finish after the
// dialog that started it has gone.
Task<std::optional<ClanSettings>> SaveEdit(ClanInfo clan, ClanSettings sent) {
  co_await User::EditClanAsync(clan, sent.icon, sent.desc, sent.requiredLevel, sent.clanType);
  co_return sent;
}

}  // namespace

ZEMBREL_COMPONENT(ClanEditPanel);

void ClanEditPanel::Describe(Fields<ClanEditPanel>& f) {
  f.Base<DialogPanel>().Add(FIELD(formView)).Add(FIELD(saveBtn));
}

void ClanEditPanel::OnCreate() {
  DialogPanel::OnCreate();
  AddOnClickAsyncListener(saveBtn, [this] { return OnSaveBtnClicked(); });
}

void ClanEditPanel::InputParameter(ClanInfo clan) {
  clanInfo = std::move(clan);
  formView->Fill(clanInfo);
}

SavedClanEdit ClanEditPanel::GetReturnValue() const {
  // Without a save the answer holds a finished task with no settings in it, so the opener can
  // await `landed` in either case.
  return saving.value_or(SavedClanEdit{std::nullopt, FromResult(std::optional<ClanSettings>())});
}

Task<> ClanEditPanel::OnSaveBtnClicked() {
  // The name is left out of the check, since the edit sends none.
  if (!co_await formView->ValidateAsync(ClanFormView::Naming::Kept)) co_return;
  // Offline the edit waits in the queue past the prompt's time limit, and lands once the link is back: it then ends as
  // one in time does, rather than leaving the dialog and the clan's page with what it has replaced. A dialog closed
  // before that hands the save on to the page.
  const ClanSettings sent = formView->Settings();
  // Stored before the wait, so that `GetReturnValue` can hand out a save that is still under way.
  // Another save replaces it, and the answer then stands for the later one.
  saving = SavedClanEdit{sent, SaveEdit(clanInfo, sent)};
  if (co_await TryToTheEnd(IgnoreResult(saving->landed))) co_await ui::CloseWhenOnTop(this);
}

ZEMBREL_COMPONENT(ChangeClanPanel);

void ChangeClanPanel::Describe(Fields<ChangeClanPanel>& f) {
  f.Base<DialogPanel>()
      .Add(FIELD(currentClanIcon))
      .Add(FIELD(currentClanName))
      .Add(FIELD(newClanIcon))
      .Add(FIELD(newClanName))
      .Method("Accept", &ChangeClanPanel::Accept);
}

void ChangeClanPanel::InputParameter(ClanChange change) {
  // Reset for each question, so that closing without `Accept` answers no even after an earlier
  // yes.
  returnValue = false;
  currentClanIcon->SetSprite(Container::Instance()->GetClanIcon(change.current.Icon()));
  currentClanName->SetText(ToRTLString(change.current.Name()));
  newClanIcon->SetSprite(Container::Instance()->GetClanIcon(change.target.Icon()));
  newClanName->SetText(ToRTLString(change.target.Name()));
}

void ChangeClanPanel::Accept() {
  returnValue = true;
  Close();
}

ZEMBREL_COMPONENT(SelectClanIconPanel);

void SelectClanIconPanel::Describe(Fields<SelectClanIconPanel>& f) {
  f.Base<DialogPanel>().Add(FIELD(content)).Add(FIELD(itemTemplate));
}

void SelectClanIconPanel::OnCreate() {
  DialogPanel::OnCreate();
  for (const Sprite& icon : Container::Instance()->GetClanIconsDic().Items()) {
    const Ref<Button> button = CreateItem();
    button->Get<Image>()->SetSprite(icon);
    // Captures a copy of the sprite, because `icon` is the loop's reference and the click comes
    // long after the loop.
    button->onClick.Subscribe(this, [this, icon] {
      returnValue = icon.Name();
      Close();
    });
  }
}

Ref<Button> SelectClanIconPanel::CreateItem() {
  const Ref<Button> button = Instantiate(itemTemplate, content);
  // Shows the copy even where the template itself is kept inactive.
  button->GetObject().SetActive(true);
  return button;
}

}  // namespace zembrel::social
