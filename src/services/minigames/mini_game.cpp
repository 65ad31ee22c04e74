/*
 * Ties a game's descriptor to its download and to the manager that runs its visit. Init stores the
 * manager, so it must come before ExitGame and GiveScreenBack, which both go through it. ExitGame
 * hands LeaveGame to the manager, and the basic LeaveGame returns there through GiveScreenBack.
 */
#include "services/minigames/mini_game.h"

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/world.h"
#include "services/minigames/bundle_download_helper.h"
#include "services/minigames/mini_game_manager.h"

namespace zembrel::services {
namespace {

constexpr int kDownloadAttempts = 3;

}  // namespace

void MiniGame::Describe(Fields<MiniGame>& f) {
  f.Add(FIELD(icon));
  f.Add(FIELD(poster));
  f.Add(FIELD(gameNameTitleKey));
  f.Add(FIELD(version));
  f.Add(FIELD(gameTag));
}

// The setting's name contains the version, so a new version counts as not yet downloaded.
bool MiniGame::IsGameDownload() const { return Shared<StoredSettings>().GetInt(GameVersionDownloadTag()) == 1; }

Task<bool> MiniGame::DownloadGame() {
  // The qualified call passes over a subclass's override, so the stored setting alone decides
  // here.
  if (MiniGame::IsGameDownload()) co_return true;
  const auto downloader = World::Current().FindComponent<BundleDownloadHelper>();
  if (!downloader) {
    LogError("BundleDownloadHelper not found in the scene.");
    co_return false;
  }
  const DownloadCallbacks callbacks{.downloading = [this](float progress) { downloadProgress = progress; },
                                    .lacksRoom = [this] { downloadLacksRoom = true; }};
  for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
    downloadLacksRoom = false;
    if (!co_await downloader->StartDownload(gameTag, callbacks)) continue;
    // Written only after a success, so a failed download is tried again on the next call.
    Shared<StoredSettings>().SetInt(GameVersionDownloadTag(), 1);
    co_return true;
  }
  co_return false;
}

Task<> MiniGame::Init(Ref<MiniGameManager> manager) {
  miniGameManager = manager;
  return {};
}

Task<> MiniGame::ExitGame() {
  return miniGameManager->EndVisit([self = Ref<MiniGame>(this)] { return self->LeaveGame(); });
}

Task<> MiniGame::GiveScreenBack() { return miniGameManager->GameExit(this); }

}  // namespace zembrel::services
