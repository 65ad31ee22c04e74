#pragma once

#include <map>

#include "social/ui/clans/clan_create_view.h"
#include "social/ui/clans/clan_info_panel.h"
#include "social/ui/clans/clan_list_item.h"
#include "social/ui/clans/clan_search_view.h"
#include "social/ui/core/back_in_view.h"

// The game's own forms of the clan screens. A clan's required level counts the daily levels that a player has won.
namespace zembrel::social {

// Ranks the members by adventure level and then by best score. `scoreText` shows the sum of the best scores, and the
// field `gemText` that of the levels.
class ClanInfoPanel_New : public ClanInfoPanel {
 public:
  static void Describe(Fields<ClanInfoPanel_New>& f);

 private:
  Task<int> ReadPlayerLevel() override;
  Task<> RefreshMemberList() override;
  std::int64_t SortTheList(const ClanMemberInfo& member) const override;
  void RefreshScoreTotals() override;
  void OnNicknameBtnClicked() override;

  Task<> LoadLevelAsync(ClanMemberInfo member);

  Ref<Text> gemText;

  std::map<std::string, std::int64_t> userLevels;
};

// Shows the best score in `levelText`, and the adventure level beside it.
//
// Fields: newLevelText; bestScoreLabel, newLevelLabel and leaderLabel (captions); textColor and labelColor (of other
// players' rows). Methods, for the row's two events: SelfRefresh, OtherRefresh.
class ClanMemberListItem_New : public ClanMemberListItem {
 public:
  static void Describe(Fields<ClanMemberListItem_New>& f);

  void Refresh(int newIndex, const MemberEntry& entry) override;

 private:
  void SelfRefresh();
  void OtherRefresh() { Dress(textColor, labelColor); }
  void Dress(Color values, Color captions);
  Task<> ShowLevelAsync(ClanMemberInfo member, CancellationToken token);

  Ref<Text> newLevelText;
  Ref<Text> bestScoreLabel;
  Ref<Text> newLevelLabel;
  Ref<Text> leaderLabel;
  Color textColor;
  Color labelColor;
};

class ClanFormView_New : public ClanFormView {
  Task<int> ReadPlayerLevel() override;
  int LowestRequiredLevel() const override { return 0; }
};

// Takes the price whatever the balance.
class ClanCreateView_New : public ClanCreateView {
  Task<bool> CanAffordAsync() override { return FromResult(true); }
};

// The search page. A search that fails is also noted in the log.
class ClanSearchView_New : public ClanSearchView {
  void OnSearchFailed(const std::exception_ptr& failure) override;
};

// Lists the suggested clans each time it comes into view. It lies on a page of the home screen, which is built long
// before the player turns to it, and it waits within that page, so that the player can always turn away from it.
//
// Fields: clanListView; loadingState, emptyState and failedState (shown while no clan is listed). Method: ShowList.
class ClanViewJoinToggleList : public Component {
 public:
  static void Describe(Fields<ClanViewJoinToggleList>& f) {
    f.Add(FIELD(clanListView))
        .Add(FIELD(loadingState))
        .Add(FIELD(emptyState))
        .Add(FIELD(failedState))
        .Method("ShowList", &ClanViewJoinToggleList::ShowList)
        .Method("OfferCreate", &ClanViewJoinToggleList::OfferCreate);
  }

 private:
  void OnUpdate() override;
  void OnDisable() override { backInView.Leave(); }
  Task<> ShowList();
  // From the empty list to the page that founds a clan.
  void OfferCreate();

  Ref<ClanListView> clanListView;
  Ref<Object> loadingState;
  Ref<Object> emptyState;
  Ref<Object> failedState;

  // The first arrival lists the clans too.
  BackInView backInView{true};
  // The latest listing; one that the page started before is dropped.
  CancellationSource listing;
};

}  // namespace zembrel::social
