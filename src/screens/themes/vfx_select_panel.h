#pragma once

#include <vector>

#include "shell/art/vfx_themes.h"
#include "ui/dialog_panel.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::screens {

// One theme's row.
class VFXSelection : public Component {
 public:
  static void Describe(Fields<VFXSelection>& f);

  // The theme is locked until the player has logged in on as many days as it asks for.
  void Init(const shell::VFXSelectionData& theme, int loginDays);
  void SetChosen(bool chosen);
  Observable<> OnUse() const;

 private:
  Ref<Image> icon;
  Ref<Image> preview;
  Ref<Text> nameText;
  Ref<Text> unlockText;
  Ref<Object> checkMark;
  Ref<Object> outline;
  Ref<Button> useButton;
  Ref<Object> lockedObj;
};

// Lets the player choose the look of the line-clear effects. The choice goes into the cloud record, which the play
// screen follows.
//
// The boot road's panel is the older build's picker, over its play screen: it reads the chosen theme and the login
// days once from the cloud record rather than from the cache, builds its rows when they have come, and leaves the
// banner alone on its way out.
class VFXSelectPanel : public ui::DialogPanel {
 public:
  static void Describe(Fields<VFXSelectPanel>& f);

  void ReadRecordOnce() { readsRecordOnce = true; }

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;

  void GenerateList(const std::string& chosenTheme, int loginDays);
  Task<> GenerateFromRecord();
  void RefreshList(const std::string& chosenTheme);
  void OnButtonClicked(const std::string& theme);

  Ref<VFXSelection> row;
  Ref<Object> container;
  Ref<shell::VFXSelectSO> vfxSelectSO;
  bool readsRecordOnce = false;
};

}  // namespace zembrel::screens
