#pragma once

#include "engine/host/stored_settings.h"
#include "platform/sign_in.h"
#include "social/backend/commit.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "support/journey/play_test.h"

namespace zembrel::test {

// A journey through the menus. With ZEMBREL_SHOTS set to a folder, it leaves a screenshot there at each `Look`.
class ScreensTest : public PlayTest {
 public:
  void Look(const std::string& name) {
    if (const char* folder = std::getenv("ZEMBREL_SHOTS")) Drive("shot {}/{}.png 540", folder, name);
  }

  // Opens a panel as the game would, without waiting for it to take input.
  void Open(const std::string& panel, bool disableUnderPanel = true) {
    Await(drive::FrontStack()->PushAsync(panel, disableUnderPanel));
  }

  void SetDb(const std::string& key, realtime::Value value) {
    Await(social::SetValueAsync(social::User::GetReference(key), std::move(value)));
  }

  void UntilVisible(const std::string& path) {
    RunUntil([&] { return IsVisible(path); });
  }

  // Ends the running game at that score, with no revive left.
  void Lose(int score) {
    UntilReady();
    Playing().gameData.leftReviveTimes = 0;
    Playing().gameData.normalScore = score - 1;
    RunOutOfSpace();
  }

  // Ends the running daily level with one real drop that finds its targets reached.
  void Win() {
    DropTheWinningPiece();
    Until("AdventureOverPanel");
  }
  // The same, without waiting for the result.
  void DropTheWinningPiece() {
    UntilReady();
    puzzle::Game& game = Playing();
    game.board = puzzle::BlockGrid::ForBoard();
    game.tray[0] = puzzle::FilledSlot(kSingle, "blue");
    if (game.gemModeData) std::ranges::fill(game.gemModeData->targetGemLeft, 0);
    if (game.scoreModeData) game.gameData.normalScore = game.scoreModeData->targetScore;
    Drive("drop 0 0 0");
  }

  // Signs another, new player in on this device, and waits for the game to reload for them.
  void SwitchAccount() {
    const auto reloaded = social::Container::Instance()->OnRequireReload().Next();
    platform::SignOut();
    Frames(3);
    Await(platform::SignInAnonymouslyAsync());
    Await(reloaded);
  }

  static StoredSettings& Settings() { return Shared<StoredSettings>(); }
  static puzzle::TempRuntimeDate& Runtime() { return Shared<puzzle::TempRuntimeDate>(); }
};

}  // namespace zembrel::test
