#include "social/ui/leaderboards/rows/cache_clan_leaderboard_list_item.h"

#include "services/localization/localization.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/list_view.h"
#include "social/ui/core/member_count.h"
#include "social/ui/core/open_clan.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"

namespace zembrel::social {

template <class T>
void ClanBoardListItem<T>::Describe(Fields<ClanBoardListItem>& f) {
  f.template Base<LeaderboardListItem<T>>()
      .Add(FIELD(rankText))
      .Add(FIELD(iconImg))
      .Add(FIELD(nameText))
      .Add(FIELD(capacityText))
      .Add(FIELD(scoreText))
      .Add(FIELD(viewBtnPos))
      .Add(FIELD(offsetIndex))
      .Add(FIELD(isClickable))
      .Add(FIELD(clanNotFoundMsgKey), LocalizationKeyAttribute{})
      .Method("ToClanInfoPanel", &ClanBoardListItem::ToClanInfoPanel);
}

template <class T>
void ClanBoardListItem<T>::Refresh(int newIndex, const T& clan) {
  LeaderboardListItem<T>::Refresh(newIndex + offsetIndex, clan);
  if (rankText) rankText->SetText(std::to_string(this->Index() + 1));
  iconImg->SetSprite(Container::Instance()->GetClanIcon(clan.icon));
  nameText->SetText(ToRTLString(clan.name));
  if (scoreText) scoreText->SetText(std::to_string(clan.orderBy));
  ShowMemberCountAsync(capacityText, clan.nom, this->RefreshToken()).Forget();
}

template <class T>
void ClanBoardListItem<T>::OnPointerClick(const PointerEvent& event) {
  if (isClickable) ShowInfoAsync().Forget();
}

template <class T>
Task<> ClanBoardListItem<T>::ShowInfoAsync() {
  // The list may give this row to another clan while the menu is open.
  const std::string clanId = this->Data().id;
  if (checkIsOnTopPart) checkIsOnTopPart();
  if (co_await ShowPopupMenuAsync("ViewTeamPanel", viewBtnPos) == PopupMenuPanel::kNothing) co_return;
  co_await ToClanInfoPanelAsync(clanId);
}

template <class T>
Task<> ClanBoardListItem<T>::ToClanInfoPanelAsync(std::string clanId) {
  // The row belongs to its list, which may drop it while the clan is being read.
  const Object& row = this->GetObject();
  const auto recycled = row.GetInParents<RecycledOpClanLeaderboardView>();
  const auto list = row.GetInParents<ScrollRectListView<T>>();
  if (co_await ShowClanIfFoundAsync(clanId)) co_return;
  if (!clanNotFoundMsgKey.empty()) Prompt().ShowMsg(services::Tr(clanNotFoundMsgKey));
  if (recycled) {
    recycled->RemoveEntry(clanId);
  } else if (const auto board = list.template As<LeaderboardListView<T>>()) {
    board->RemoveEntry(clanId);
  } else if (list) {
    list->RemoveIf([&](const T& clan) { return clan.id == clanId; });
  }
}

template class ClanBoardListItem<ClanDataCache>;
template class ClanBoardListItem<ClanLeaderboardInfoEx>;

ZEMBREL_COMPONENT(CacheClanLeaderboardListItem);

}  // namespace zembrel::social
