#pragma once

#include <optional>

#include "social/ui/clans/clan_form_view.h"
#include "ui/dialog_panel.h"

namespace zembrel::social {

// What the edit dialog has saved: done as the dialog closes where the save was in time, later where the save outlasts
// the dialog (offline it waits for the link), and nothing where the dialog saved nothing. It fails where the last save
// failed, which the dialog has told of. `sent` is what that save asked for, known before it lands.
struct SavedClanEdit {
  std::optional<ClanSettings> sent;
  Task<std::optional<ClanSettings>> landed;
};

// Lets the admin change a clan. It answers what it has saved, if anything.
class ClanEditPanel : public ui::DialogPanel,
                      public ui::IParameterReceiver<ClanInfo>,
                      public ui::IReturnValueProvider<SavedClanEdit> {
 public:
  static void Describe(Fields<ClanEditPanel>& f);

  void InputParameter(ClanInfo clan) final;
  SavedClanEdit GetReturnValue() const override;

 private:
  void OnCreate() override;
  Task<> OnSaveBtnClicked();

  Ref<ClanFormView> formView;
  Ref<Button> saveBtn;

  ClanInfo clanInfo;
  std::optional<SavedClanEdit> saving;
};

struct ClanChange {
  ClanInfo current;
  ClanInfo target;
};

// Asks whether to move to another clan. Method: Accept.
class ChangeClanPanel : public ui::DialogPanel,
                        public ui::IParameterReceiver<ClanChange>,
                        public ui::IReturnValueProvider<bool> {
 public:
  static void Describe(Fields<ChangeClanPanel>& f);

  void InputParameter(ClanChange change) final;
  bool GetReturnValue() const override { return returnValue; }

 private:
  void Accept();

  Ref<Image> currentClanIcon;
  Ref<Text> currentClanName;
  Ref<Image> newClanIcon;
  Ref<Text> newClanName;

  bool returnValue = false;
};

// Answers the name of the emblem that was tapped, or "". Fields: content, itemTemplate (a button with an image).
class SelectClanIconPanel : public ui::DialogPanel, public ui::IReturnValueProvider<std::string> {
 public:
  static void Describe(Fields<SelectClanIconPanel>& f);

  std::string GetReturnValue() const override { return returnValue; }

 protected:
  virtual Ref<Button> CreateItem();

 private:
  void OnCreate() override;

  Ref<Object> content;
  Ref<Button> itemTemplate;

  std::string returnValue;
};

}  // namespace zembrel::social
