#pragma once

#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "engine/scene/event.h"
#include "social/backend/records.h"
#include "social/ui/core/list_view.h"
#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {

struct MemberEntry {
  ClanMemberInfo member;
  std::string adminId;
};

// A member on a clan's page. The player's own row is highlighted, and shows the name and picture of the record as it
// is now.
//
// Fields, with those of LeaderboardListItem: indexText, avatarImg, frameImg, nameText, helpsText, levelText, adminMark,
// kickBtnPos (where its menu opens). Optional: frameDecoration, badgeDecoration, nameTextDecoration; the events
// isPlayer and isOther, one of which each refresh raises.
class ClanMemberListItem : public LeaderboardListItem<MemberEntry>, public IClickHandler {
 public:
  static void Describe(Fields<ClanMemberListItem>& f);

  void Refresh(int newIndex, const MemberEntry& entry) override;
  void OnPointerClick(const PointerEvent& event) override;
  const Ref<Object>& KickBtnPos() const { return kickBtnPos; }

 protected:
  Ref<Text> nameText;
  Ref<Text> levelText;

 private:
  Ref<Text> indexText;
  Ref<Image> avatarImg;
  Ref<Image> frameImg;
  Ref<Text> helpsText;
  Ref<Object> adminMark;
  Ref<Object> kickBtnPos;
  Ref<Object> frameDecoration;
  Ref<Object> badgeDecoration;
  Ref<Object> nameTextDecoration;
  Event<> isPlayer;
  Event<> isOther;
  Subscription ownLook;
};

class ClanMemberListView : public ScrollRectListView<MemberEntry> {
 public:
  Subject<Ref<ClanMemberListItem>> onRowClick;
};

}  // namespace zembrel::social
