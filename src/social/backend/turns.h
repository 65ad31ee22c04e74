#pragma once

#include <functional>
#include <string>

#include "engine/async/task.h"

namespace zembrel::social {

// The right to read something and write it back without another operation of this device coming between.
class Turn {
 public:
  // Lets the next operation start, and gives `write` back to be awaited. Call it with the write that has just been
  // started: waiting for the service's answer instead would keep everything behind it out of the durable queue for as
  // long as the device is offline.
  Task<> EndWith(Task<> write) const {
    ended.SetResult();
    return write;
  }

 private:
  friend Task<> RunInTurn(std::string lane, std::function<Task<>(Turn)> work);

  CompletionSource<> ended;
};

// Runs `work` once the turn of all earlier work in the same lane has ended. A turn ends with its work at the latest.
// Work that is still waiting when another account signs in is dropped.
Task<> RunInTurn(std::string lane, std::function<Task<>(Turn)> work);

}  // namespace zembrel::social
