/*
 * Builds a list of effect themes, locks those that need more login days, and marks the one in use.
 * The chosen name and the day count come either from the cache, at once, or from the cloud record,
 * after two awaited reads; both ways end in GenerateList. A tap on a row sends the new choice to
 * the record and moves the marks without waiting for the write.
 */
#include "screens/themes/vfx_select_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "puzzle/play/play_services.h"
#include "services/localization/localization.h"
#include "shell/cloud/data_cache.h"
#include "shell/cloud/player_db.h"
#include "shell/localization/live_text.h"
#include "social/backend/commit.h"
#include "social/backend/readers.h"

namespace zembrel::screens {

ZEMBREL_COMPONENT(VFXSelection);

void VFXSelection::Describe(Fields<VFXSelection>& f) {
  f.Add(FIELD(icon))
      .Add(FIELD(preview))
      .Add(FIELD(nameText))
      .Add(FIELD(unlockText))
      .Add(FIELD(checkMark))
      .Add(FIELD(outline))
      .Add(FIELD(useButton))
      .Add(FIELD(lockedObj));
}

void VFXSelection::Init(const shell::VFXSelectionData& theme, int loginDays) {
  // RefreshList finds the chosen row by this object name, so it must stay equal to the theme's
  // name.
  GetObject().SetName(theme.vfxName);
  icon->SetSprite(theme.iconSprite);
  preview->SetSprite(theme.previewSprite);
  nameText->SetTextKey(theme.vfxName);
  shell::ShowTr(*unlockText, "LoginXDays", theme.unlockedDays);

  // The required day itself unlocks: a theme that asks for 3 days is locked at 2 and open at 3.
  const bool locked = loginDays < theme.unlockedDays;
  lockedObj->SetActive(locked);
  useButton->SetInteractable(!locked);
}

void VFXSelection::SetChosen(bool chosen) {
  // The chosen row trades its use button for the check mark and the outline.
  useButton->GetObject().SetActive(!chosen);
  checkMark->SetActive(chosen);
  outline->SetActive(chosen);
}

Observable<> VFXSelection::OnUse() const { return useButton->onClick; }

ZEMBREL_COMPONENT(VFXSelectPanel);

void VFXSelectPanel::Describe(Fields<VFXSelectPanel>& f) {
  f.Base<DialogPanel>().Add(FIELD(row)).Add(FIELD(container)).Add(FIELD(vfxSelectSO));
}

Task<> VFXSelectPanel::OnEnter(CancellationToken token) {
  // ReadRecordOnce has to be called before the panel enters, as the source is picked here.
  if (readsRecordOnce) {
    // Not awaited: the panel enters while the reads are still under way, and the rows follow.
    GenerateFromRecord().Forget();
  } else {
    const auto& player = Provided<shell::DataCache>();
    container->DestroyChildren();
    GenerateList(player.usedMatchVFX, player.loginDays);
  }
  return DialogPanel::OnEnter(std::move(token));
}

Task<> VFXSelectPanel::OnExit(CancellationToken token) {
  if (!readsRecordOnce) puzzle::ShowBanner();
  return DialogPanel::OnExit(std::move(token));
}

Task<> VFXSelectPanel::GenerateFromRecord() {
  for (const Ref<Object>& old : container->Children()) old->Destroy();
  const std::string chosen = co_await social::GetStringValueAsync(shell::PlayerDB::UsedMatchVFX());
  const int loginDays = co_await social::GetIntValueAsync(shell::PlayerDB::LogindDays());
  GenerateList(chosen, loginDays);
}

void VFXSelectPanel::GenerateList(const std::string& chosenTheme, int loginDays) {
  // Only adds rows; both callers clear the container first.
  for (const shell::VFXSelectionData& theme : vfxSelectSO->vfxIcons) {
    const Ref<VFXSelection> added = Instantiate(row, container);
    added->Init(theme, loginDays);
    // The name is copied into the handler, which runs long after this loop.
    added->OnUse().Subscribe(this, [this, name = theme.vfxName] { OnButtonClicked(name); });
  }
  // As the play screen: a name that is not in the list means the default.
  RefreshList(vfxSelectSO->InUse(chosenTheme));
}

void VFXSelectPanel::RefreshList(const std::string& chosenTheme) {
  for (const Ref<Object>& shown : container->Children()) {
    shown->Get<VFXSelection>()->SetChosen(shown->Name() == chosenTheme);
  }
}

void VFXSelectPanel::OnButtonClicked(const std::string& theme) {
  social::SendUnawaited(social::SetValueAsync(shell::PlayerDB::UsedMatchVFX(), theme));
  RefreshList(theme);
}

}  // namespace zembrel::screens
