#include "social/ui/clans/membership_flows.h"

#include "engine/core/log.h"
#include "services/localization/localization.h"
#include "social/backend/clan.h"
#include "social/backend/clan_chat.h"
#include "social/backend/clan_membership.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/clans/clan_dialogs.h"
#include "social/ui/core/call_wrappers.h"

namespace zembrel::social {
namespace {

using services::Tr;

struct JoinFacts {
  std::optional<ClanInfo> clan;
  std::optional<ClanInfo> ownClan;
  int playerLevel = 0;
  int capacity = 0;
  float rejoinHours = 0;
};

Task<JoinFacts> ReadJoinFacts(std::string clanId, Task<int> playerLevel) {
  const auto clan = Clan::FindAsync(clanId);
  const auto ownClan = User::GetOwnClanAsync();
  const auto capacity = GetIntValueAsync(DBCache::ClanCapacity());
  const auto rejoinHours = GetFloatValueAsync(DBCache::RejoinClanCooldown());
  co_await WhenAll(clan, ownClan, playerLevel, capacity, rejoinHours);
  co_return JoinFacts{clan.Result(), ownClan.Result(), playerLevel.Result(), capacity.Result(), rejoinHours.Result()};
}

bool WasKickedWithin(const std::string& clanId, float hours) {
  const KickHistory& history = StoredKickHistory().Get();
  const auto kicks = history.find(clanId);
  if (kicks == history.end()) return false;
  const auto kick = kicks->second.find(User::Id());
  return kick != kicks->second.end() && (DeviceNow() - kick->second).TotalHours() < hours;
}

bool Refuse(std::string_view messageKey) {
  Prompt().ShowMsg(Tr(messageKey));
  return false;
}

Task<bool> MayJoinAsync(JoinFacts facts) {
  if (!facts.clan) co_return Refuse("boardClanGone");
  if (WasKickedWithin(facts.clan->Id(), facts.rejoinHours)) {
    co_await Prompt().ShowOkPanelAsync(Tr("clanRejoinTitle"), Tr("clanRejoinMessage", facts.rejoinHours));
    co_return false;
  }
  if (facts.playerLevel < facts.clan->RequiredLevel()) co_return Refuse("clanLevelTooLow");
  if (facts.clan->Nom() >= facts.capacity) co_return Refuse("clanFull");
  co_return true;
}

// None if the player may not join.
Task<std::optional<JoinFacts>> CheckJoinAsync(std::string clanId, Task<int> playerLevel) {
  const auto facts = co_await TryWithPrompt(ReadJoinFacts(clanId, playerLevel));
  if (!facts) co_return std::nullopt;
  if (!co_await MayJoinAsync(*facts)) co_return std::nullopt;
  co_return facts;
}

Task<> RequestAsync(std::string clanId) {
  const auto sent = co_await TryWithPrompt(User::SendJoinClanMessageAsync(clanId));
  if (sent) Prompt().ShowMsg(Tr(*sent ? "clanRequestSent" : "clanRequestNeedsNoClan"));
}

Task<bool> AskToChangeAsync(ClanChange change) {
  return Container::Instance()->MainUIStack()->PushAsync<ClanChange, bool>("ChangeClanPanel", change, false);
}

// False if the connection was lost before the player was either in the clan or kept out of it.
Task<bool> SettleAcceptedRequest(std::string clanId, std::shared_ptr<IOnJoinClan> onJoinClan, CancellationToken token) {
  try {
    const JoinFacts facts = co_await WithCancellation(ReadJoinFacts(clanId, FromResult(0)), token);
    if (facts.ownClan || !facts.clan || facts.clan->Nom() >= facts.capacity) co_return true;
    const Task<> join = User::JoinClanAsync(*facts.clan, FillerOf(onJoinClan, *facts.clan));
    co_await TryWithPrompt(join);
    co_await join;  // It outlasts the prompt's time limit.
  } catch (const Offline&) {
    co_return false;
  } catch (const Cancelled&) {
    throw;
  } catch (const Error& error) {
    LogWarning("The accepted join request cannot be used: {}", error.what());
  }
  co_return true;
}

}  // namespace

void MembershipHooks::Describe(Fields<MembershipHooks>& f) {
  f.Add(FIELD(onJoinClan)).Add(FIELD(onChangeClan)).Add(FIELD(onLeaveClan)).Add(FIELD(onKickClanMember));
}

Task<bool> JoinClanFlowAsync(std::string clanId, Task<int> playerLevel, MembershipHooks hooks) {
  auto facts = co_await CheckJoinAsync(clanId, playerLevel);
  if (!facts) co_return false;
  if (facts->ownClan && facts->clan->ClanType()) {
    if (!co_await AskToChangeAsync({*facts->ownClan, *facts->clan})) co_return false;
    // Either clan may have changed while the question was open.
    facts = co_await CheckJoinAsync(clanId, playerLevel);
    if (!facts) co_return false;
  }

  const ClanInfo clan = *facts->clan;
  if (!clan.ClanType()) {
    co_await RequestAsync(clanId);
    co_return false;
  }
  if (!facts->ownClan) co_return co_await TryWithPrompt(User::JoinClanAsync(clan, FillerOf(hooks.onJoinClan, clan)));
  const ClanInfo own = *facts->ownClan;
  co_return co_await TryWithPrompt(User::ChangeClanAsync(own, clan, FillerOf(hooks.onChangeClan, own, clan)));
}

Task<bool> LeaveClanFlowAsync(ClanInfo clan, MembershipHooks hooks) {
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr("clanLeaveTitle"), Tr("clanLeaveMessage"))) co_return false;
  co_return co_await TryWithPrompt(User::LeaveClanAsync(clan, FillerOf(hooks.onLeaveClan, clan)));
}

Task<bool> KickMemberFlowAsync(ClanMemberInfo member, ClanInfo clan, MembershipHooks hooks) {
  const std::string question = Tr("clanKickMessage", member.Name());
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr("clanKickTitle"), question)) co_return false;
  const auto hours = co_await TryWithPrompt(GetFloatValueAsync(DBCache::RejoinClanCooldown()));
  if (!hours) co_return false;
  const std::string warning = Tr("clanKickSureMessage", member.Name(), *hours);
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr("clanKickSureTitle"), warning)) co_return false;
  co_return co_await TryWithPrompt(
      User::KickClanMemberAsync(member, clan, FillerOf(hooks.onKickClanMember, member, clan)));
}

Task<> ApplyAcceptedRequestAsync(std::string clanId, std::shared_ptr<IOnJoinClan> onJoinClan, CancellationToken token) {
  const DbRef request = User::GetReference("JoinClanRequest");
  do {
    // Offline the reads would answer from an old copy of the clan.
    co_await WaitUntil([] { return platform::RealtimeClient().IsConnected(); }, token);
  } while (!co_await SettleAcceptedRequest(clanId, onJoinClan, token));
  SendUnawaited(RemoveValueAsync(request));
}

}  // namespace zembrel::social
