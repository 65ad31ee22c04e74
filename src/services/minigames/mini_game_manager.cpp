#include "services/minigames/mini_game_manager.h"

#include "engine/scene/scene.h"

namespace zembrel::services {
namespace {

constexpr float kExitCoverSeconds = 0.3f;
constexpr float kSpinDegreesPerSecond = 100;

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
    const bool downloaded = co_await game->DownloadGame();
    LogInfo("Download {} {}", game->GameTag(), downloaded ? "complete" : "failed");
  }
}

Task<bool> MiniGameManager::GameInit(Ref<IGame> game) {
  if (!game->IsGameDownload()) co_return false;
  miniGameLoadingCanvas->SetActive(true);
  const Finally uncover([this] { miniGameLoadingCanvas->SetActive(false); });
  co_await game->Init(this);
  mainCanvas->SetActive(false);
  co_return true;
}

Task<> MiniGameManager::GameExit(Ref<IGame>) {
  miniGameLoadingCanvas->SetActive(true);
  co_await NextFrame();
  mainCanvas->SetActive(true);
  co_await Delay(kExitCoverSeconds);
  miniGameLoadingCanvas->SetActive(false);
}

void MiniGameLoading::Describe(Fields<MiniGameLoading>& f) { f.Add(FIELD(loadingIcon)); }

void MiniGameLoading::OnUpdate() {
  loadingIcon->SetLocalRotation(loadingIcon->LocalRotation().z - kSpinDegreesPerSecond * Time::Delta());
}

}  // namespace zembrel::services
