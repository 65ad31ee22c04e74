#pragma once

#include <memory>

#include "engine/canvas/image.h"
#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "social/ui/core/hooks.h"
#include "social/ui/leaderboards/lists/master_leaderboard_view.h"

namespace zembrel::social {

// A podium's score with its word ("Score: 120"), or the number alone where the two would not stand whole in the label
// even at its least type, as the rows beside the podium show it. The label is measured at its first late update after a
// change, once it has its size.
class PodiumScore {
 public:
  void Show(Text& label, std::string worded, int value);
  void Fit(Text& label);

 private:
  std::string bare;
  bool pending = false;
};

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
  void OnLateUpdate() override { fitted.Fit(*score); }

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
  PodiumScore fitted;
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
  void OnLateUpdate() override { fitted.Fit(*score); }

  Ref<Text> nameText;
  Ref<Image> clanIcon;
  Ref<Text> score;
  int shownScore = 0;
  PodiumScore fitted;
};

}  // namespace zembrel::social
