/*
 * Fills a panel with one button per developer action, cloned from a template. A click goes through
 * Run, which shows the action's name and progress in the status text, awaits it and turns an
 * exception into a message. Actions therefore signal failure by throwing and need no reporting of
 * their own. Those that open a screen hide the panel first, and Run brings it back if they fail.
 */
#include "launch/dev/game_test.h"

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/scene/world.h"
#include "launch/dev/database_tools.h"
#include "puzzle/rules/temp_runtime_date.h"
#include "services/minigames/bundle_download_helper.h"
#include "services/minigames/mini_game_manager.h"
#include "services/text/arabic_reverser.h"
#include "shell/save/game_config_dao.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"
#include "ui/ui_panel.h"
#include "ui/ui_stack.h"

namespace zembrel::launch {
namespace {

constexpr auto kArabicSample = "ترجمة العربية إلى الصينية";
constexpr auto kLevelResult = "AdventureOverPanel";
constexpr int kSampleTargetScore = 100;
constexpr int kSampleGems = 10;

// The change is made at once; the empty task is there to fit the signature of a button's action.
Task<> AddToWinningStreak(int amount) {
  auto& streak = Provided<shell::GameConfigDao>().winningStreak;
  streak.Set(streak.Get() + amount);
  return {};
}

}  // namespace

ZEMBREL_COMPONENT(GameTest);

void GameTest::Describe(Fields<GameTest>& f) {
  f.Add(FIELD(panel));
  f.Add(FIELD(buttonTemplate));
  f.Add(FIELD(inputFiled));
  f.Add(FIELD(status));
  f.Add(FIELD(testUI));
  f.Add(FIELD(testUserId));
  f.Add(FIELD(debugLeaderboard));
  f.Method("TogglePanel", &GameTest::TogglePanel);
}

// The name given here serves three times: as the clone's object name, its label and its status
// text.
void GameTest::OnCreate() {
  AddButton("ToPanelAdventureOver", [this] { return ToPanelAdventureOver(false); });
  AddButton("ToPanelAdventureGemOver", [this] { return ToPanelAdventureOver(true); });
  AddButton("AddWinningStreak", [] { return AddToWinningStreak(1); });
  AddButton("SubWinningStreak", [] { return AddToWinningStreak(-1); });
  AddButton("PushInfoPanel", [this] { return Open("WinningStreakInfoPanel"); });
  AddButton("OpenRateUsPanel", [this] { return Open("RateUsPanel"); });
  AddButton("DownloadTest", [this] { return DownloadTest(); });
  AddButton("MiniGameTest", [this] { return MiniGameTest(); });
  AddButton("SetPlayerScore", dev::SetPlayerScore);
  // The field is read at the click, not when the button is made.
  AddButton("SetBestScore", [this] { return dev::SetBestScore(inputFiled->GetText()); });
  AddButton("TestUser", [this] { return dev::TestUser(testUserId); });
  AddButton("DeleteUserData", dev::DeleteUserData);
  AddButton("SaveFallbackPoolFile", dev::SaveFallbackPoolFile);
  AddButton("OpenDebugLeaderboard", [this] { return Open(debugLeaderboard); });
  AddButton("AnimationTest", [this] { return AnimationTest(); });
  AddButton("ClanNameTest", dev::ClanNameTest);
  AddButton("TestClan", [this] { return TestClan(); });
  AddButton("RTLTest", [this] { return RTLTest(); });
}

void GameTest::AddButton(const std::string& name, Action action) {
  const Ref<Object> button = buttonTemplate->Clone(buttonTemplate->Parent());
  button->SetName(name);
  // Activated explicitly, so the template itself can stay inactive in the scene.
  button->SetActive(true);
  button->GetInChildren<Text>()->SetText(name);
  // Name and action are captured by copy, because the click comes long after AddButton's arguments
  // are gone.
  button->Get<Button>()->onClick.Subscribe(this, [this, name, action] { return Run(name, action); });
}

// Takes its arguments by value: they must outlive the caller while the coroutine is suspended.
Task<> GameTest::Run(std::string name, Action action) {
  status->SetText(name + "...");
  try {
    co_await action();
    status->SetText(name + ": done");
  } catch (const std::exception& error) {
    LogError("{}: {}", name, error.what());
    status->SetText(fmt::format("{}: {}", name, error.what()));
    // The action may have hidden the panel before it threw, and the status text would then go
    // unseen.
    panel->SetActive(true);
  }
}

void GameTest::TogglePanel() { panel->SetActive(!panel->IsActive()); }

Task<> GameTest::Open(std::string panelName) {
  panel->SetActive(false);
  co_await Provided<ui::UIStack>().PushAsync(std::move(panelName), false);
}

Task<> GameTest::ToPanelAdventureOver(bool isGemLevel) {
  auto& result = Shared<puzzle::TempRuntimeDate>();
  result.toGemModeOver = isGemLevel;
  result.normalScore = isGemLevel ? 0 : kSampleTargetScore;
  // Both results are cleared first, so data from an earlier press in the other mode cannot linger
  // beside the new one.
  result.gemModeData.reset();
  result.scoreModeData.reset();
  if (isGemLevel) {
    result.gemModeData = {{"gem_green"}, {0}, {kSampleGems}};
  } else {
    result.scoreModeData = {kSampleTargetScore};
  }
  panel->SetActive(false);
  // The result's Back button needs a screen to return to.
  auto& stack = Provided<ui::UIStack>();
  // With two screens the top one is swapped and the count stays two; with one, the result goes on
  // top of it, so a screen remains below either way.
  co_await (stack.Count() > 1 ? stack.ReplaceAsync(kLevelResult) : stack.PushAsync(kLevelResult));
}

Task<> GameTest::DownloadTest() {
  const auto downloader = World::Current().FindComponent<services::BundleDownloadHelper>();
  downloader->OnProgress().Subscribe(this, [](float progress) { LogError("{:.2f}", progress); });
  downloader->OnComplete().Subscribe(this, [] { LogInfo("完成下载"); });
  // Returns once the handlers are attached, so the status says done without waiting for a
  // download; progress and completion appear in the log.
  return {};
}

Task<> GameTest::MiniGameTest() {
  auto& manager = Provided<services::MiniGameManager>();
  if (manager.games.empty()) throw InvalidOperation("The scene lists no mini-game");
  panel->SetActive(false);
  // A false result becomes an exception, so Run shows the reason and reopens the panel.
  if (!co_await manager.GameInit(manager.games.front())) throw InvalidOperation("The game has not been downloaded");
}

Task<> GameTest::AnimationTest() {
  // The board shown on the top panel: a panel opened from here leaves the one below it shown, with boards of its own.
  // A top panel with player boards, all of them hidden behind its clan tab, has none on screen to climb.
  using social::RecycledOpUserLeaderboardView;
  const Ref<ui::UIPanel> top = Provided<ui::UIStack>().TopPanel();
  // Inactive boards count here but not in the search below. A top panel whose boards are all
  // hidden thus gives a null view and the error, instead of a board found elsewhere in the world.
  const bool topHasBoards = top && top->GetObject().GetInChildren<RecycledOpUserLeaderboardView>(Inactive::Include);
  const auto view = topHasBoards ? top->GetObject().GetInChildren<RecycledOpUserLeaderboardView>()
                                 : World::Current().FindComponent<RecycledOpUserLeaderboardView>();
  if (!view || !view->HighlightIndex()) throw InvalidOperation("No leaderboard with the player's row is open");
  // An empty field leaves this at 0, so the row animates to its own place.
  int places = 0;
  if (!inputFiled->GetText().empty()) ParseField(inputFiled->GetText(), places);
  const int start = *view->HighlightIndex();
  panel->SetActive(false);
  // The clamp keeps the goal between the top row and the start. From index 7, typing 3 ends at 4,
  // typing 20 ends at 0, and a negative number stays at 7.
  return view->AnimateRankUp(start, start - std::clamp(places, 0, start), view->Data().at(start));
}

Task<> GameTest::RTLTest() {
  const auto& reverser = Shared<services::OrvikArabicReverser>();
  const std::string reversed = reverser.Reverse(kArabicSample);
  testUI->Find("1")->Get<Text>()->SetText(kArabicSample);
  testUI->Find("2")->Get<Text>()->SetText(reversed);
  // Reverses the already reversed text twice more, so a reversal that undoes itself makes this
  // line match the second one.
  testUI->Find("3")->Get<Text>()->SetText(reverser.Reverse(reverser.Reverse(reversed)));
  return {};
}

Task<> GameTest::TestClan() {
  // The names are downloaded on the first press and reused while this component lives, so clans
  // created later are not searched. If the download throws, nothing is stored and the next press
  // tries again.
  if (!clanNames) clanNames = co_await dev::ReadClanNames();
  dev::LogClanMatches(*clanNames, inputFiled->GetText());
}

}  // namespace zembrel::launch
