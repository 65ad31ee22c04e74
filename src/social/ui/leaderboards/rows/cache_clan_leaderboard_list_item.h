#pragma once

#include <functional>

#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "social/ui/leaderboards/data/leaderboard_info_ex.h"
#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {

// A clan on a board. A tap offers the page of the clan that the row showed at that moment; a clan that turns out to
// have been deleted leaves the list.
//
// Fields, with those of LeaderboardListItem: iconImg, nameText, capacityText ("12/30"), viewBtnPos (where the menu
// opens), offsetIndex (added to its index), isClickable (true). Optional: rankText, scoreText (the ranking value),
// clanNotFoundMsgKey. Method: ToClanInfoPanel.
template <class T>
class ClanBoardListItem : public LeaderboardListItem<T>, public IClickHandler {
 public:
  static void Describe(Fields<ClanBoardListItem>& f);

  void Refresh(int newIndex, const T& clan) override;
  void OnPointerClick(const PointerEvent& event) override;
  void ToClanInfoPanel() { ToClanInfoPanelAsync(this->Data().id).Forget(); }

  // Optional; runs before the menu opens.
  std::function<bool()> checkIsOnTopPart;

 protected:
  Ref<Text> scoreText;

 private:
  Task<> ShowInfoAsync();
  Task<> ToClanInfoPanelAsync(std::string clanId);

  Ref<Text> rankText;
  Ref<Image> iconImg;
  Ref<Text> nameText;
  Ref<Text> capacityText;
  Ref<Object> viewBtnPos;
  int offsetIndex = 0;
  bool isClickable = true;
  std::string clanNotFoundMsgKey;
};

extern template class ClanBoardListItem<ClanDataCache>;
extern template class ClanBoardListItem<ClanLeaderboardInfoEx>;

class CacheClanLeaderboardListItem : public ClanBoardListItem<ClanDataCache> {};

}  // namespace zembrel::social
