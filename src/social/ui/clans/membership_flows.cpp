#include "social/ui/clans/membership_flows.h"

#include "engine/core/log.h"
#include "platform/database.h"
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

Task<> ShowRejoinWaitAsync(float hours) {
  co_await Prompt().ShowOkPanelAsync(Tr("clanRejoinTitle"), Tr("clanRejoinMessage", hours));
}

// The service keeps its own record of a kick, which this device may never have seen, when the kick came while the
// game was closed or on another device. False when it refuses the join for that.
Task<bool> PastRejoinWait(Task<> join) {
  std::exception_ptr failure;
  try {
    co_await join;
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!platform::HasErrorCode(failure, realtime::ErrorCode::TooSoon)) std::rethrow_exception(failure);
  co_return false;
}

// As `TryToTheEnd`, with the notice of the wait where the service holds the player to it. Offline, the join waits in
// the queue past the prompt's time limit and shows at once on this device; once it lands, it ends as one in time does.
Task<bool> TryToJoinAsync(Task<> join, float rejoinHours) {
  const auto joined = co_await TryToTheEnd(PastRejoinWait(std::move(join)));
  if (joined && !*joined) co_await ShowRejoinWaitAsync(rejoinHours);
  co_return joined.value_or(false);
}

bool Refuse(std::string_view messageKey) {
  Prompt().ShowMsg(Tr(messageKey));
  return false;
}

Task<bool> MayJoinAsync(JoinFacts facts) {
  if (!facts.clan) co_return Refuse("boardClanGone");
  if (WasKickedWithin(facts.clan->Id(), facts.rejoinHours)) {
    co_await ShowRejoinWaitAsync(facts.rejoinHours);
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

enum class Settled {
  // The player is in the clan, or kept out of it for good.
  Done,
  // The connection was lost before either.
  Offline,
  // The service holds the player to the wait after a kick that came after the accept; the request serves once it has
  // passed.
  AfterRejoinWait,
};

Task<Settled> SettleAcceptedRequest(std::string clanId, std::shared_ptr<IOnJoinClan> onJoinClan,
                                    CancellationToken token) {
  try {
    const JoinFacts facts = co_await WithCancellation(ReadJoinFacts(clanId, FromResult(0)), token);
    if (facts.ownClan || !facts.clan || facts.clan->Nom() >= facts.capacity) co_return Settled::Done;
    // An admin who accepts the request after a kick takes the player back, so the wait is not judged here.
    const Task<bool> join = PastRejoinWait(User::JoinClanAsync(*facts.clan, FillerOf(onJoinClan, *facts.clan)));
    co_await TryWithPrompt(join);
    // It outlasts the prompt's time limit.
    if (!co_await join) {
      co_await ShowRejoinWaitAsync(facts.rejoinHours);
      co_return Settled::AfterRejoinWait;
    }
  } catch (const Offline&) {
    co_return Settled::Offline;
  } catch (const Cancelled&) {
    throw;
  } catch (const Error& error) {
    LogWarning("The accepted join request cannot be used: {}", error.what());
  }
  co_return Settled::Done;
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
  if (!facts->ownClan) {
    co_return co_await TryToJoinAsync(User::JoinClanAsync(clan, FillerOf(hooks.onJoinClan, clan)), facts->rejoinHours);
  }
  const ClanInfo own = *facts->ownClan;
  co_return co_await TryToJoinAsync(User::ChangeClanAsync(own, clan, FillerOf(hooks.onChangeClan, own, clan)),
                                    facts->rejoinHours);
}

Task<bool> LeaveClanFlowAsync(ClanInfo clan, MembershipHooks hooks) {
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr("clanLeaveTitle"), Tr("clanLeaveMessage"))) co_return false;
  co_return co_await TryToTheEnd(User::LeaveClanAsync(clan, FillerOf(hooks.onLeaveClan, clan)));
}

Task<bool> KickMemberFlowAsync(ClanMemberInfo member, ClanInfo clan, MembershipHooks hooks) {
  const std::string question = Tr("clanKickMessage", member.Name());
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr("clanKickTitle"), question)) co_return false;
  const auto hours = co_await TryWithPrompt(GetFloatValueAsync(DBCache::RejoinClanCooldown()));
  if (!hours) co_return false;
  const std::string warning = Tr("clanKickSureMessage", member.Name(), *hours);
  if (!co_await Prompt().ShowOkCancelPanelAsync(Tr("clanKickSureTitle"), warning)) co_return false;
  // The member's row goes once the kick lands, even after the prompt's time limit.
  co_return co_await TryToTheEnd(
      User::KickClanMemberAsync(member, clan, FillerOf(hooks.onKickClanMember, member, clan)));
}

Task<> ApplyAcceptedRequestAsync(std::string clanId, std::shared_ptr<IOnJoinClan> onJoinClan, CancellationToken token) {
  const DbRef request = User::GetReference("JoinClanRequest");
  Settled settled = Settled::Offline;
  while (settled == Settled::Offline) {
    // Offline the reads would answer from an old copy of the clan.
    co_await WaitUntil([] { return platform::RealtimeClient().IsConnected(); }, token);
    settled = co_await SettleAcceptedRequest(clanId, onJoinClan, token);
  }
  if (settled == Settled::Done) SendUnawaited(RemoveValueAsync(request));
}

}  // namespace zembrel::social
