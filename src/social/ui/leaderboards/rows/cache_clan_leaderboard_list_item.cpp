#include "social/ui/leaderboards/rows/cache_clan_leaderboard_list_item.h"

#include "services/localization/localization.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/list_view.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"
#include "social/ui/leaderboards/rows/show_clan.h"

namespace zembrel::social {
namespace {

// As last read, so that a row that scrolls in need not wait for it.
struct KnownClanCapacity {
  std::optional<int> value;
};

std::string CapacityText(int members) {
  const std::optional<int> capacity = Shared<KnownClanCapacity>().value;
  return capacity ? fmt::format("{}/{}", members, *capacity) : std::to_string(members);
}

}  // namespace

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
  ShowCapacityAsync(clan.nom, RefreshToken()).Forget();
}

void CacheClanLeaderboardListItem::OnPointerClick(const PointerEvent& event) {
  if (isClickable) ShowInfoAsync().Forget();
}

Task<> CacheClanLeaderboardListItem::ShowCapacityAsync(int members, CancellationToken token) {
  capacityText->SetText(CapacityText(members));
  Shared<KnownClanCapacity>().value = co_await GetIntValueAsync(DBCache::ClanCapacity());
  if (!token.IsCancelled()) capacityText->SetText(CapacityText(members));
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
    for (int row = list->Count() - 1; row >= 0; --row) {
      if (list->GetItem(row)->Data().id == clanId) list->Remove(row);
    }
    list->Refresh();
  }
}

ZEMBREL_COMPONENT(CacheClanLeaderboardListItem);

}  // namespace zembrel::social
