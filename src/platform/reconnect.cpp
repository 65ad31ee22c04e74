/*
 * Runs a step until it ends in anything but `Offline`; other exceptions pass straight to the
 * caller.
 */
#include "platform/reconnect.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "platform/database.h"

namespace zembrel::platform {

Task<> RepeatWhileOffline(std::function<Task<>()> step, CancellationToken token) {
  while (true) {
    token.ThrowIfCancelled();
    try {
      co_return co_await step();
    } catch (const Offline& error) {
      LogDebug("Waiting for the connection: {}", error.what());
    }
    // Outside the handler, since C++ forbids co_await in a catch block.
    co_await WaitUntil([] { return RealtimeClient().IsConnected(); }, token);
  }
}

}  // namespace zembrel::platform
