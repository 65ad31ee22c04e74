#pragma once

#include "social/ui/clans/clan_form_view.h"
#include "social/ui/clans/clan_hooks.h"

// A clan's rows hold the sums of its members' `kProgressFields`, and each member record holds the member's share. The
// stats bridge keeps them right when a value changes; these hooks do when the members change, in that same commit.
namespace zembrel::social {

class OnJoinClanAction : public IOnJoinClan {
 public:
  Task<> ExecuteAsync(ClanInfo clan, UpdateDictionary update) override;
};

// The founder is the first to join, and the sums start from nothing.
class OnClanCreateSuccessAction : public OnJoinClanAction {};

class OnLeaveClanAction : public IOnLeaveClan {
 public:
  Task<> ExecuteAsync(ClanInfo clan, UpdateDictionary update) override;
};

class OnChangeClanAction : public IOnChangeClan {
 public:
  Task<> ExecuteAsync(ClanInfo fromClan, ClanInfo toClan, UpdateDictionary update) override;
};

class OnKickClanMemberAction : public IOnKickClanMember {
 public:
  Task<> ExecuteAsync(ClanMemberInfo member, ClanInfo clan, UpdateDictionary update) override;
};

// Any emblem but a country's.
class RandClanIconSelector : public ClanFormView::IDefaultIconSelector {
 public:
  Sprite GetDefaultIcon(const ClanIconsDic& icons) override;
};

}  // namespace zembrel::social
