/*
 * Offers home after six counted classic games or a classic best score of 2000, whichever comes
 * first; reaching either number exactly is enough.
 */
#include "shell/home_gate.h"

#include "engine/core/shared.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::shell {
namespace {

constexpr int kGamesBeforeHome = 6;
constexpr int kScoreBeforeHome = 2000;

}  // namespace

bool CanToHome() {
  const GameConfigDao& record = Provided<GameConfigDao>();
  return record.classicPlayCount >= kGamesBeforeHome || record.classicBestScore >= kScoreBeforeHome;
}

}  // namespace zembrel::shell
