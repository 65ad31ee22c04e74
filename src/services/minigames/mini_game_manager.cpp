#include "services/minigames/mini_game_manager.h"

#include <set>

#include "engine/async/wait.h"
#include "engine/scene/names.h"
#include "engine/scene/scene.h"
#include "engine/scene/templates.h"

namespace zembrel::services {
namespace {

constexpr float kExitCoverSeconds = 0.3f;
constexpr float kSpinDegreesPerSecond = 100;

// The scopes of a game's bundles: its own, and those named after it, such as the city's "pavlune_level_007".
std::set<std::string> BundleScopesOf(const std::string& tag) {
  std::set<std::string> scopes;
  for (const std::string& name : Shared<Templates>().Names()) {
    const std::string scope(SplitQualifiedName(name).scope);
    if (scope == tag || scope.starts_with(tag + "_")) scopes.insert(scope);
  }
  return scopes;
}

}  // namespace

ZEMBREL_COMPONENT(MiniGameManager);
ZEMBREL_COMPONENT(MiniGameLoading);

void MiniGameManager::Describe(Fields<MiniGameManager>& f) {
  f.Add(FIELD(mainCanvas));
  f.Add(FIELD(miniGameCanvas));
  f.Add(FIELD(miniGameLoadingCanvas));
  f.Add(FIELD(games));
}

Task<> MiniGameManager::Downloading() {
  if (downloading.IsDone()) downloading = DownloadMissingGames();
  return downloading;
}

Task<> MiniGameManager::DownloadMissingGames() {
  for (const Ref<MiniGame>& game : std::vector(games)) {
    if (game->MiniGame::IsGameDownload()) continue;
    game->SetDownloadFailed(false);
    const bool downloaded = co_await game->DownloadGame();
    game->SetDownloadFailed(!downloaded);
    LogInfo("Download {} {}", game->GameTag(), downloaded ? "complete" : "failed");
  }
}

Task<bool> MiniGameManager::GameInit(Ref<IGame> game) {
  if (!game->IsGameDownload()) co_return false;
  entering = true;
  leaveOnEntry = false;
  const Finally entered([this] { entering = false; });
  // The visit begins once the last exit has ended, whose teardown would take its screens.
  if (ExitUnderWay()) co_await WaitUntil([this] { return !ExitUnderWay(); });
  co_await Enter(game);
  // A leave asked for while the game was loading ends the visit now that the game has its screens to tear down.
  if (leaveOnEntry) game->ExitGame().Forget();
  co_return true;
}

Task<> MiniGameManager::Enter(Ref<IGame> game) {
  ++entries;
  miniGameLoadingCanvas->SetActive(true);
  const Finally uncover([this] { miniGameLoadingCanvas->SetActive(false); });
  takeover.Take(game->Wants());
  try {
    co_await game->Init(this);
  } catch (...) {
    takeover.GiveBack();
    throw;
  }
  takeover.HideCamera();
  mainCanvas->SetActive(false);
  visiting = game;
}

Task<> MiniGameManager::EndVisit(const std::function<Task<>()>& leave) {
  if (ExitUnderWay()) return wayOut;
  const Task<> way = leave();
  HoldWhileRunning(wayOut, way);
  return way;
}

Task<> MiniGameManager::GameExit(Ref<IGame> game) {
  visiting = {};
  const Task<> part = GiveScreenBack(game);
  HoldWhileRunning(givingBack, part);
  return part;
}

bool MiniGameManager::ExitUnderWay() const { return !wayOut.IsDone() || !givingBack.IsDone(); }

void MiniGameManager::HoldWhileRunning(Task<>& held, const Task<>& part) {
  if (part.IsDone()) return;
  held = part;
  part.OnDone([&held, alive = weak_from_this()] {
    if (alive.lock() && held.IsDone()) held = {};
  });
}

Task<> MiniGameManager::GiveScreenBack(Ref<IGame> game) {
  takeover.GiveBack();
  miniGameLoadingCanvas->SetActive(true);
  co_await NextFrame();
  mainCanvas->SetActive(true);
  co_await Delay(kExitCoverSeconds);
  miniGameLoadingCanvas->SetActive(false);
  ForgetPrototypesOnceTornDown(game->GameTag()).Forget();
}

void MiniGameManager::LeaveVisit() {
  if (visiting) {
    visiting->ExitGame().Forget();
  } else if (entering) {
    leaveOnEntry = true;
  }
}

// Kept, the prototypes that a game's screens, effects and levels were copied from would hold the art of every screen
// and level that it has ever opened for the rest of the run. They go a few frames after its exit, once the game has
// torn itself down, unless it has been entered again meanwhile; its next visit builds them anew.
Task<> MiniGameManager::ForgetPrototypesOnceTornDown(std::string tag) {
  constexpr int kTearDownFrames = 3;
  const int exited = entries;
  for (int frame = 0; frame < kTearDownFrames; ++frame) co_await NextFrame(DestroyToken());
  if (entries != exited) co_return;
  for (const std::string& scope : BundleScopesOf(tag)) Shared<Templates>().ForgetPrototypes(scope);
}

void MiniGameLoading::Describe(Fields<MiniGameLoading>& f) { f.Add(FIELD(loadingIcon)); }

void MiniGameLoading::OnUpdate() {
  loadingIcon->SetLocalRotation(loadingIcon->LocalRotation().z - kSpinDegreesPerSecond * Time::Delta());
}

}  // namespace zembrel::services
