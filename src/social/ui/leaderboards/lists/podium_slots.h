#pragma once

#include <memory>

#include "engine/canvas/image.h"
#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "social/ui/core/hooks.h"
#include "social/ui/leaderboards/lists/master_leaderboard_view.h"

namespace zembrel::social {

// A player on a podium. A tap offers the player's profile.
//
// Fields: avatar, frame, nameText, score, clanIcon and clanName (hidden without a clan), viewBtnPos (where the menu
// opens). Optional: userStatsProvider, frameDecoration, nameTextDecoration.
class UserMasterLeaderboardItem : public MasterLeaderboardItem<UserLeaderboardInfoEx>, public IClickHandler {
 public:
  static void Describe(Fields<UserMasterLeaderboardItem>& f);

  void UpdateItem(const UserLeaderboardInfoEx& entry) override;
  void OnPointerClick(const PointerEvent& event) override;

 protected:
  // Ready to show. Asked again after every change of language.
  virtual std::string ScoreText(int value) const;
  void OnCreate() override;

 private:
  Ref<Image> avatar;
  Ref<Image> frame;
  Ref<Text> nameText;
  Ref<Image> clanIcon;
  Ref<Text> clanName;
  Ref<Text> score;
  Ref<Object> viewBtnPos;
  std::shared_ptr<IUserStatsProvider> userStatsProvider;
  Ref<Object> frameDecoration;
  Ref<Object> nameTextDecoration;

  UserLeaderboardInfoEx data;
  Subscription ownLook;
};

// A clan on a podium.
//
// Fields: nameText, clanIcon, score.
class ClanMasterLeaderboardItem : public MasterLeaderboardItem<ClanLeaderboardInfoEx> {
 public:
  static void Describe(Fields<ClanMasterLeaderboardItem>& f);

  void UpdateItem(const ClanLeaderboardInfoEx& entry) override;

 private:
  void OnCreate() override;

  Ref<Text> nameText;
  Ref<Image> clanIcon;
  Ref<Text> score;
  int shownScore = 0;
};

}  // namespace zembrel::social
