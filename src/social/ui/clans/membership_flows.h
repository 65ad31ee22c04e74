#pragma once

#include <memory>

#include "engine/scene/fields.h"
#include "social/ui/clans/clan_hooks.h"

// Joining, leaving and kicking as the player meets them: the checks, the questions and the commit. Each answers
// whether the membership has changed; a refusal or a failure has been shown by then.
namespace zembrel::social {

// Each is optional.
struct MembershipHooks {
  static void Describe(Fields<MembershipHooks>& f);

  std::shared_ptr<IOnJoinClan> onJoinClan;
  std::shared_ptr<IOnChangeClan> onChangeClan;
  std::shared_ptr<IOnLeaveClan> onLeaveClan;
  std::shared_ptr<IOnKickClanMember> onKickClanMember;
};

// Judges by the clan as it is now. A closed clan is only sent a request; a player who has a clan is asked first.
Task<bool> JoinClanFlowAsync(std::string clanId, Task<int> playerLevel, MembershipHooks hooks);
Task<bool> LeaveClanFlowAsync(ClanInfo clan, MembershipHooks hooks);
Task<bool> KickMemberFlowAsync(ClanMemberInfo member, ClanInfo clan, MembershipHooks hooks);

// Uses up the request that the admin of that clan has accepted. It is dropped without a word if the player has a clan
// by now, or if that one is full or gone. Neither the level nor an earlier kick counts. It waits for the server as
// long as that takes; cancelled before the joining has begun, it leaves the request for next time.
Task<> ApplyAcceptedRequestAsync(std::string clanId, std::shared_ptr<IOnJoinClan> onJoinClan, CancellationToken token);

}  // namespace zembrel::social
