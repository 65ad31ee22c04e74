/*
 * Queues asynchronous work by lane: each call leaves its own turn's end as the lane's last task
 * and awaits the one it replaced.
 */
#include "social/backend/turns.h"

#include <map>

#include "engine/core/shared.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

struct Lanes {
  std::map<std::string, Task<>> lastTurn;
};

}  // namespace

Task<> RunInTurn(std::string lane, std::function<Task<>(Turn)> work) {
  const std::string account = User::Id();
  const Turn turn;
  const Task<> earlier = std::exchange(Shared<Lanes>().lastTurn[lane], turn.ended.GetTask());
  try {
    co_await earlier;
    if (User::Id() == account) co_await work(turn);
  } catch (...) {
    // A failure ends the turn too, or the lane would stall.
    turn.ended.SetResult();
    throw;
  }
  turn.ended.SetResult();
}

}  // namespace zembrel::social
