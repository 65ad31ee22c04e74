#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/navigation.h"
#include "drive/panels.h"
#include "engine/canvas/canvas_group.h"
#include "engine/scene/world.h"
#include "headless/gestures.h"
#include "headless/screen.h"
#include "launch/game_manager.h"
#include "older/older_state.h"
#include "puzzle/play/game_session.h"
#include "shell/home_gate.h"
#include "ui/ui_stack.h"

namespace zembrel::drive {
namespace {

// The buttons that lead towards the start page, the likeliest first.
// Out of a mini-game: a level is paused and quit, and the game's home leaves for the host's. Out of the older build's
// play screen, its settings lead home, and they come before the window's Close. A rename that the home asks for
// shows no close button until a save has failed to reach the service: a name is drawn and saved.
constexpr std::array kHomewardButtons = {"HomeRow/Home",
                                         "ForceRenamePanel/Window/Close",
                                         "ForceRenamePanel/Window/Draw",
                                         "ForceRenamePanel/Window/Save",
                                         "Droviq_HomePanel/Exit",
                                         "HomePanel_Pavlune/TopBar/Leave",
                                         "QuitLevelPopupPanel/Window/Quit",
                                         "PausePanel/Window/Quit",
                                         "PausePanel_Pavlune/Window/Quit",
                                         "GamePanel_Pavlune/TopBar/Pause",
                                         "Spindrel_UIPanel/Main/Back",
                                         "Spindrel_UIPanel/Game/Back",
                                         "BackHome",
                                         "Close",
                                         "Cancel",
                                         "Back",
                                         "Continue",
                                         "OK",
                                         "GameplayPanel/Settings",
                                         "PanelGame/Settings",
                                         "RuntimeGamePanel/TopBar/Pause",
                                         "MenuBar/1"};

constexpr double kPageSlideSeconds = 1;

// The loading screen still covers the first panel for a moment after that has entered, and a pop-up whose window
// comes in after its enter takes no tap until it is there.
bool StackTakesInput() {
  const auto game = World::Current().FindComponent<launch::GameManager>();
  if (!TopPanel() && !TopPanelName().empty()) return true;  // The older build's own screens.
  const Ref<ui::UIPanel> top = TopPanel();
  return (!game || game->IsStarted()) && FrontStack() && FrontStack()->IsInteractable() &&
         (!top || CanvasGroup::AllowsInteraction(top->GetObject()));
}

Json Top(const Call&) { return TopPanelName().empty() ? Json() : Json(TopPanelName()); }

Json Until(const Call& call) {
  const std::string name = call.Text(0);
  if (!call.host.RunUntil([&] { return TopPanelName() == name && StackTakesInput(); })) {
    throw TimedOut(fmt::format("{} is not on top and taking input after {} s; the top panel is '{}'", name,
                               headless::HeadlessHost::kPatience, TopPanelName()));
  }
  return name;
}

Json Push(const Call& call) {
  const std::string panel = call.Text(0);
  if (!call.host.RunUntil(StackTakesInput)) {
    throw InvalidOperation("there is no panel stack that takes input");
  }
  const auto opening = FrontStack()->PushAsync(panel, /*disableUnderPanel=*/false);
  if (!call.host.RunUntil([&] { return opening.IsDone(); })) {
    throw TimedOut(panel + " has not finished entering");
  }
  opening.Result();
  return Top(call);
}

// Until the home's own rule holds, a classic game's settings offer no Home, and only its end leads there.
bool IsClassicBelowTheHomeRule() {
  const auto session = World::Current().FindComponent<puzzle::GameSession>();
  return session && session->game.classicData && !shell::CanToHome();
}

// The home screen's start page, or the older build's start screen where that stands alone, which takes taps before
// the game's start-up is done. Until its Home rule holds, the older build sends the player past its start screen and
// its settings offer no Home: then its board is as far home as the player can go, as a classic game's is in this
// build.
bool IsAtHome() {
  const auto isTappable = [](const headless::Sighting& button) { return headless::IsTappable(*button.object); };
  const std::string top = TopPanelName();
  if (top == "PanelGame" && !older::CanToHome()) return true;
  if (top == "GameplayPanel" && IsClassicBelowTheHomeRule()) return true;
  return (top == "PanelStart" || (top == "HomePanel" && StackTakesInput())) &&
         std::ranges::any_of(headless::Matches("Classic"), isTappable);
}

// The developer's panel covers every screen, and only its own pill closes it: among the homeward buttons that pill
// would open it again.
void CloseDeveloperPanel(headless::HeadlessHost& host) {
  if (headless::Matches("GameTestPanel/Panel").empty()) return;
  const Ref<Object> pill = headless::FindOnScreen("GameTestPanel/Dev");
  headless::Tap(host, headless::TapPoint(*pill));
  host.RunUntil([] { return headless::Matches("GameTestPanel/Panel").empty(); });
}

Json Home(const Call& call) {
  CloseDeveloperPanel(call.host);
  TapAlong(call.host, kHomewardButtons, IsAtHome, "the start page");
  call.host.Wait(kPageSlideSeconds);
  return Top(call);
}

}  // namespace

std::vector<Command> PanelCommands() {
  return {
      {"top", "", "the top panel's name", Top},
      {"until", "PANEL", "lets time pass until that panel is on top and takes input, at most 60 s", Until},
      {"push", "PANEL", "opens a panel by name, with no argument", Push},
      {"home", "",
       "taps its way back to the start page of the home screen, or to the older start screen (to the classic board "
       "until the Home rule holds)",
       Home},
  };
}

}  // namespace zembrel::drive
