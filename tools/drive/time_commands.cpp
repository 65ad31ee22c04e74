/*
 * Moves the game's time for a script, through frames with Wait or in one jump with Away, and reads
 * the device's time back.
 */
#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "engine/async/scheduler.h"
#include "engine/core/date_time.h"

namespace zembrel::drive {
namespace {

Json Wait(const Call& call) {
  if (call.Number(0) < 0) {
    throw InvalidArgument("time cannot run backwards");
  }
  call.host.Wait(call.Number(0));
  return nullptr;
}

Json Away(const Call& call) {
  // A negative time becomes 0 here, a bare pause and return, where Wait throws.
  const float seconds = std::max(call.Number(0), 0.f);
  call.host.SetPaused(true);
  // The clock jumps while the game is paused, so the whole absence passes in one step.
  Shared<VirtualClock>().Advance(seconds);
  call.host.SetPaused(false);
  call.host.Frames();
  return nullptr;
}

Json Now(const Call&) { return DateTime::Utc(Time::Now()).ToIso(); }

}  // namespace

std::vector<Command> TimeCommands() {
  return {
      {"wait", "SECONDS", "lets time pass, frame by frame", Wait},
      {"away", "SECONDS", "minimises the game and comes back that much later", Away},
      {"now", "", "the device's time", Now},
  };
}

}  // namespace zembrel::drive
