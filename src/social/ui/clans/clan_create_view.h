#pragma once

#include "social/ui/clans/clan_form_view.h"
#include "social/ui/clans/clan_hooks.h"

namespace zembrel::social {

// Founds a clan from its form, and empties the form once the player is in one.
//
// Fields: formView, createBtn, costText, onCreateSuccess (optional; it is part of the founding commit, so what it
// writes is there whenever the clan is, however late that lands).
class ClanCreateView : public Component {
 public:
  static void Describe(Fields<ClanCreateView>& f);

 protected:
  virtual Task<bool> CanAffordAsync();

 private:
  void OnCreate() override;
  Task<> OnCreateBtnClick();
  Task<> CreateClanAsync();

  Ref<ClanFormView> formView;
  Ref<Button> createBtn;
  Ref<Text> costText;
  std::shared_ptr<IOnJoinClan> onCreateSuccess;
};

}  // namespace zembrel::social
