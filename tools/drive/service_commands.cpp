/*
 * Commands that work the link to the realtime service and read or set what lies behind it. Db and
 * ServerTime start a task and hand it to Await, which runs the host until the task is done. Net
 * and Sync act at once and then run frames, so that the game can respond before the command
 * answers.
 */
#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "engine/scene/field_types.h"
#include "platform/database.h"

namespace zembrel::drive {
namespace {

using platform::RealtimeClient;

template <class T>
T Await(const Call& call, const Task<T>& task) {
  // A task that is already done skips the sync. Otherwise the host runs until it is, and a wait
  // that the host gives up becomes TimedOut rather than a read of an unfinished result.
  if (!task.IsDone()) {
    RealtimeClient().Sync();
  }
  if (!call.host.RunUntil([&] { return task.IsDone(); })) {
    throw TimedOut("the service has not answered");
  }
  return task.Result();
}

Json Net(const Call& call) {
  constexpr realtime::LinkFault kFaults[] = {realtime::LinkFault::None, realtime::LinkFault::Stall,
                                             realtime::LinkFault::Down};
  // The index of the word picks the fault, so the words and kFaults must keep the same order:
  // "stall" is 1, which is LinkFault::Stall.
  const realtime::LinkFault fault = kFaults[IndexOfName(call.Text(0), "up stall down")];
  RealtimeClient().SetLinkFault(fault);
  // Only "down" tells the device that it has no network; under "stall" it still reports one.
  Shared<VirtualDesktop>().reachability = fault == realtime::LinkFault::Down
                                              ? NetworkReachability::NotReachable
                                              : NetworkReachability::ReachableViaLocalAreaNetwork;
  call.host.Frames();
  return nullptr;
}

Json Sync(const Call& call) {
  RealtimeClient().Sync();
  call.host.Frames();
  return nullptr;
}

Json Uid(const Call&) {
  const auto& account = RealtimeClient().GetAuth().CurrentUser();
  return account ? Json(account->uid) : Json();
}

Json Db(const Call& call) {
  const realtime::Snapshot snapshot = Await(call, platform::GetValueAsync(RealtimeClient().Reference(call.Text(0))));
  return Json::parse(snapshot.GetValue().ToJson());
}

Json ServerTime(const Call& call) {
  const std::int64_t millis = ParseTime(call.Text(0)).UnixMillis();
  Await(call, platform::ToTask([&](auto done) { RealtimeClient().SetServerTime(millis, done); }));
  return nullptr;
}

}  // namespace

std::vector<Command> ServiceCommands() {
  return {
      {"net", "up|stall|down", "restores, holds or cuts the link to the service", Net},
      {"sync", "", "returns once all that the service has committed is delivered", Sync},
      {"uid", "", "the player's id; null before signing in", Uid},
      {"db", "PATH", "a database value, read with the player's rights", Db},
      {"servertime", "TIME", "sets the clock of a hosted service that runs with --test-clock", ServerTime},
  };
}

}  // namespace zembrel::drive
