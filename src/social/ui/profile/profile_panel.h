#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/date_time.h"
#include "social/backend/records.h"
#include "ui/dialog_panel.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

struct ProfileInput {
  std::string id;
  // The player's own profile leaves these three empty, and shows the stored values as they change.
  std::string name;
  std::string avatar;
  std::string frame;
  std::int64_t level = 0;
  std::string clanId;
  std::string clanIcon;
  std::string clanName;
  DateTime createdAt;
  FieldMap stats;
};

// A component that adorns a part of a profile.
class IDecorationController {
 public:
  virtual ~IDecorationController() = default;
  virtual void Init(const std::string& userId) = 0;
};

// Tells the decoration on `place` whose it is. Does nothing if there is no place, or none on it.
void InitDecoration(const Ref<Object>& place, const std::string& userId);

class FriendButtons;

// A player's name, picture, clan and statistics, with an edit button for oneself and the friend buttons for others.
// The functions of open_profile.h push it.
class ProfilePanel : public ui::DialogPanel, public ui::IParameterReceiver<ProfileInput> {
 public:
  using InputData = ProfileInput;

  struct StatItem {
    static void Describe(Fields<StatItem>& f);
    std::string statName;
    Ref<Text> statValueText;
  };

  static void Describe(Fields<ProfilePanel>& f);

  void InputParameter(InputData input) override;
  bool IsSelf() const;
  void SetDisableClanBtn(bool disable);

 protected:
  void OnCreate() override;
  Task<> OnEnterForeground(Ref<UIPanel> popPanel, CancellationToken token) override;

  virtual std::int64_t ShownLevel() const { return data.level; }
  // The text of a statistic that the input holds.
  virtual std::string ShownStat(const std::string& name) const { return SafeGetStr(data.stats, name); }
  virtual void OnNoClanBtnClick() {}
  void SetNoClan();

  InputData data;

 private:
  void ShowPlayer();
  void ShowClan();
  void ShowStats();
  Task<> OnClanBtnClick();
  Task<> RecheckClan();

  Ref<Text> nameText;
  Ref<Text> levelText;
  Ref<Image> avatarImg;
  Ref<Image> frameImg;
  Ref<Image> clanIcon;
  Ref<Text> clanName;
  Ref<Text> createdAtText;
  Ref<Button> editBtn;
  Ref<Button> clanBtn;
  Ref<FriendButtons> friendButtons;
  std::string noTeamKey = "profileNoClan";
  std::string levelKey = "profileLevel";
  std::vector<StatItem> statItems;
  Ref<Object> frameDecoration;
  Ref<Object> nameTextDecoration;

  std::string defaultClanIcon;
  Subscriptions untilExit;
};

}  // namespace zembrel::social
