#pragma once

#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "social/ui/core/list_view.h"
#include "social/ui/leaderboards/data/leaderboard_info_ex.h"
#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {

class ClanListView : public ScrollRectListView<ClanLeaderboardInfoEx> {};

// A clan in a list. A tap offers the page of the clan that the row showed at that moment; a clan that turns out to have
// been deleted leaves the list.
//
// Fields, with those of LeaderboardListItem: iconImg, nameText, capacityText ("12/30"), scoreText (optional: the
// ranking value), isClickable (true), viewBtnPos (where the menu opens), clanNotFoundMsgKey (optional).
// Method: ToClanInfoPanel.
class ClanListItem : public LeaderboardListItem<ClanLeaderboardInfoEx>, public IClickHandler {
 public:
  static void Describe(Fields<ClanListItem>& f);

  void Refresh(int newIndex, const ClanLeaderboardInfoEx& clan) override;
  void OnPointerClick(const PointerEvent& event) override;
  void ToClanInfoPanel() { OpenAsync(Data().id).Forget(); }

 protected:
  Ref<Text> scoreText;

 private:
  Task<> OfferAsync(std::string clanId);
  Task<> OpenAsync(std::string clanId);

  Ref<Image> iconImg;
  Ref<Text> nameText;
  Ref<Text> capacityText;
  bool isClickable = true;
  Ref<Object> viewBtnPos;
  std::string clanNotFoundMsgKey;
};

// With its rank. Field: rankText.
class ClanLeaderboardListItem : public ClanListItem {
 public:
  static void Describe(Fields<ClanLeaderboardListItem>& f);

  void Refresh(int newIndex, const ClanLeaderboardInfoEx& clan) override;

 private:
  Ref<Text> rankText;
};

}  // namespace zembrel::social
