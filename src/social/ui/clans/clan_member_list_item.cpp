/*
 * Fills a member's row from its entry and hands a tap on it up to the list view around it. A
 * refresh settles the admin mark, the highlight and the watch on the player's own record for both
 * outcomes, so a row can be given another member.
 */
#include "social/ui/clans/clan_member_list_item.h"

#include "social/backend/user.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/portrait.h"
#include "social/ui/profile/profile_panel.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ClanMemberListView);
ZEMBREL_COMPONENT(ClanMemberListItem);

void ClanMemberListItem::Describe(Fields<ClanMemberListItem>& f) {
  f.Base<LeaderboardListItem>()
      .Add(FIELD(indexText))
      .Add(FIELD(avatarImg))
      .Add(FIELD(frameImg))
      .Add(FIELD(nameText))
      .Add(FIELD(helpsText))
      .Add(FIELD(levelText))
      .Add(FIELD(adminMark))
      .Add(FIELD(kickBtnPos))
      .Add(FIELD(frameDecoration))
      .Add(FIELD(badgeDecoration))
      .Add(FIELD(nameTextDecoration))
      .Add(FIELD(isPlayer))
      .Add(FIELD(isOther));
}

void ClanMemberListItem::Refresh(int newIndex, const MemberEntry& entry) {
  LeaderboardListItem::Refresh(newIndex, entry);
  const ClanMemberInfo& member = entry.member;
  // Indexes count from 0 and shown places from 1, so index 0 reads "1".
  indexText->SetText(std::to_string(newIndex + 1));
  nameText->SetText(ToRTLString(member.Name()));
  helpsText->SetText(std::to_string(member.Helps()));
  levelText->SetText(std::to_string(member.Level()));
  ShowPortrait(*avatarImg, *frameImg, member);
  adminMark->SetActive(member.Id() == entry.adminId);
  const bool isOwn = member.Id() == User::Id();
  // Set after the entry's name and portrait, so that what the live record gives is written last. A
  // row that now shows someone else swaps the watch for an empty one.
  ownLook = isOwn ? FollowOwnLook(*nameText, *avatarImg, *frameImg) : Subscription();
  SetHighlight(isOwn);
  (isOwn ? isPlayer : isOther).Emit();
  for (const Ref<Object>& place : {frameDecoration, badgeDecoration, nameTextDecoration}) {
    InitDecoration(place, member.Id());
  }
}

void ClanMemberListItem::OnPointerClick(const PointerEvent&) {
  // A row outside such a list ignores the tap.
  if (const auto list = GetObject().GetInParents<ClanMemberListView>()) list->onRowClick.Emit(this);
}

}  // namespace zembrel::social
