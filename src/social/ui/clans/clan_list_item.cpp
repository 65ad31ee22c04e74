#include "social/ui/clans/clan_list_item.h"

#include "services/localization/localization.h"
#include "social/ui/clans/clan_capacity.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/leaderboards/rows/show_clan.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ClanListView);
ZEMBREL_COMPONENT(ClanListItem);

void ClanListItem::Describe(Fields<ClanListItem>& f) {
  f.Base<LeaderboardListItem>()
      .Add("iconImg", &ClanListItem::iconImg)
      .Add("nameText", &ClanListItem::nameText)
      .Add("capacityText", &ClanListItem::capacityText)
      .Add("scoreText", &ClanListItem::scoreText)
      .Add("isClickable", &ClanListItem::isClickable)
      .Add("viewBtnPos", &ClanListItem::viewBtnPos)
      .Add("clanNotFoundMsgKey", &ClanListItem::clanNotFoundMsgKey)
      .Method("ToClanInfoPanel", &ClanListItem::ToClanInfoPanel);
}

void ClanListItem::Refresh(int newIndex, const ClanLeaderboardInfoEx& clan) {
  LeaderboardListItem::Refresh(newIndex, clan);
  iconImg->SetSprite(Container::Instance()->GetClanIcon(clan.icon));
  nameText->SetText(ToRTLString(clan.name));
  if (scoreText) scoreText->SetText(std::to_string(clan.OrderBy()));
  ShowMemberCountAsync(capacityText, clan.nom, RefreshToken()).Forget();
}

void ClanListItem::OnPointerClick(const PointerEvent&) {
  if (isClickable) OfferAsync(Data().id).Forget();
}

Task<> ClanListItem::OfferAsync(std::string clanId) {
  const int pressed = co_await ShowPopupMenuAsync("ViewTeamPanel", viewBtnPos);
  if (pressed != PopupMenuPanel::kNothing) co_await OpenAsync(clanId);
}

Task<> ClanListItem::OpenAsync(std::string clanId) {
  const auto list = GetObject().GetInParents<ScrollRectListView<ClanLeaderboardInfoEx>>();
  if (co_await ShowClanIfFoundAsync(clanId)) co_return;
  if (!clanNotFoundMsgKey.empty()) Prompt().ShowMsg(services::Tr(clanNotFoundMsgKey));
  if (list) list->RemoveIf([&](const ClanLeaderboardInfoEx& clan) { return clan.id == clanId; });
}

ZEMBREL_COMPONENT(ClanLeaderboardListItem);

void ClanLeaderboardListItem::Describe(Fields<ClanLeaderboardListItem>& f) {
  f.Base<ClanListItem>().Add("rankText", &ClanLeaderboardListItem::rankText);
}

void ClanLeaderboardListItem::Refresh(int newIndex, const ClanLeaderboardInfoEx& clan) {
  ClanListItem::Refresh(newIndex, clan);
  rankText->SetText(std::to_string(newIndex + 1));
}

}  // namespace zembrel::social
