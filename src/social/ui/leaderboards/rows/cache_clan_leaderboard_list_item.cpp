#include "social/ui/leaderboards/rows/cache_clan_leaderboard_list_item.h"

#include "services/localization/localization.h"
#include "social/ui/clans/clan_capacity.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/list_view.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"
#include "social/ui/leaderboards/rows/show_clan.h"

namespace zembrel::social {

void CacheClanLeaderboardListItem::Describe(Fields<CacheClanLeaderboardListItem>& f) {
  f.Base<LeaderboardListItem>()
      .Add("rankText", &CacheClanLeaderboardListItem::rankText)
      .Add("iconImg", &CacheClanLeaderboardListItem::iconImg)
      .Add("nameText", &CacheClanLeaderboardListItem::nameText)
      .Add("capacityText", &CacheClanLeaderboardListItem::capacityText)
      .Add("scoreText", &CacheClanLeaderboardListItem::scoreText)
      .Add("viewBtnPos", &CacheClanLeaderboardListItem::viewBtnPos)
      .Add("offsetIndex", &CacheClanLeaderboardListItem::offsetIndex)
      .Add("isClickable", &CacheClanLeaderboardListItem::isClickable)
      .Add("clanNotFoundMsgKey", &CacheClanLeaderboardListItem::clanNotFoundMsgKey)
      .Method("ToClanInfoPanel", &CacheClanLeaderboardListItem::ToClanInfoPanel);
}

void CacheClanLeaderboardListItem::Refresh(int newIndex, const ClanDataCache& clan) {
  LeaderboardListItem::Refresh(newIndex + offsetIndex, clan);
  rankText->SetText(std::to_string(Index() + 1));
  iconImg->SetSprite(Container::Instance()->GetClanIcon(clan.icon));
  nameText->SetText(ToRTLString(clan.name));
  if (scoreText) scoreText->SetText(std::to_string(clan.orderBy));
  ShowMemberCountAsync(capacityText, clan.nom, RefreshToken()).Forget();
}

void CacheClanLeaderboardListItem::OnPointerClick(const PointerEvent& event) {
  if (isClickable) ShowInfoAsync().Forget();
}

Task<> CacheClanLeaderboardListItem::ShowInfoAsync() {
  // The list may give this row to another clan while the menu is open.
  const std::string clanId = Data().id;
  if (checkIsOnTopPart) checkIsOnTopPart();
  if (co_await ShowPopupMenuAsync("ViewTeamPanel", viewBtnPos) >= 0) co_await ToClanInfoPanelAsync(clanId);
}

Task<> CacheClanLeaderboardListItem::ToClanInfoPanelAsync(std::string clanId) {
  if (co_await ShowClanIfFoundAsync(clanId)) co_return;
  if (!clanNotFoundMsgKey.empty()) Prompt().ShowMsg(services::Tr(clanNotFoundMsgKey));
  RemoveFromList(clanId);
}

// The row belongs to its list, so it is never destroyed here.
void CacheClanLeaderboardListItem::RemoveFromList(const std::string& clanId) {
  if (const auto recycled = GetObject().GetInParents<RecycledOpClanLeaderboardView>()) {
    recycled->RemoveEntry(clanId);
  } else if (const auto list = GetObject().GetInParents<ScrollRectListView<ClanDataCache>>()) {
    list->RemoveIf([&](const ClanDataCache& clan) { return clan.id == clanId; });
  }
}

ZEMBREL_COMPONENT(CacheClanLeaderboardListItem);

}  // namespace zembrel::social
