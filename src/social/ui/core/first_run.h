#pragma once

#include <string>

#include "engine/async/task.h"

namespace zembrel::social {

struct NewPlayer {
  int level = 0;
  int currency = 0;
  int lives = 0;
  std::string region;
  // Both empty: the record gets none.
  std::string avatar;
  std::string frame;
};

// Gives the signed-in account a record, an avatar and a frame, as far as it lacks them, and marks it as seen to
// (`User::HasCreatedRecord`). Each step may take `timeout` seconds. After a failure it can be run again.
Task<> RunFirstRunAsync(NewPlayer player, float timeout, CancellationToken token);

}  // namespace zembrel::social
