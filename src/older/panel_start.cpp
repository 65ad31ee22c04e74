#include "older/panel_start.h"

#include "boot/utils/aot_registry.h"
#include "engine/core/shared.h"
#include "engine/host/launch_options.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/entrance.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/sprite_font.h"
#include "frame/ui_tools.h"
#include "older/game_const.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/saved_state.h"
#include "services/roads/boot_startup.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kButtonsAfter = 0.8f;
constexpr float kClassicCoverSeconds = 0.2f;
constexpr float kAdventureCoverSeconds = 0.3f;
constexpr float kDotOffsetX = -25;
constexpr float kDotOffsetY = -15;

}  // namespace

ZEMBREL_COMPONENT(PanelStart);
ZEMBREL_COMPONENT(OlderScene);

void PanelStart::Describe(Fields<PanelStart>& f) {
  f.Base<frame::UiGroupSingleton<PanelStart>>().Add(FIELD(btnClassic)).Add(FIELD(btnAdventure));
  f.Add(FIELD(btnSettings));
}

void PanelStart::Init() {
  UiGroupSingleton<PanelStart>::Init();
  btnClassic->click = [] {
    frame::MyAsync::Its().Stop("PanelStart");
    frame::Global::Its().ToPool(GlobalKeys::IsAdventure, false);
    frame::BlackCover::Its().BlackToClear(kClassicCoverSeconds);
    frame::UiFrame::Push(std::string(UiGroups::PanelGame));
  };
  btnAdventure->click = [] {
    frame::MyAsync::Its().Stop("PanelStart");
    frame::AudioSystem::Its().PlaySound("Button_UIClick");
    frame::Global::Its().ToPool(GlobalKeys::IsAdventure, true);
    State().btnAdventureClicked = true;
    PanelGame::SaveNow();
    frame::BlackCover::Its().BlackToClear(kAdventureCoverSeconds);
    frame::UiFrame::Push(std::string(UiGroups::PanelCalendar));
  };
  btnSettings->click = [] {
    frame::Global::Its().ToPool(GlobalKeys::FromPanelStart, true);
    frame::UiFrame::Push(std::string(UiGroups::GroupSettings), false);
  };
}

bool& PanelStart::existTmp() {
  struct Flag {
    bool value = false;
  };
  return Shared<Flag>().value;
}

bool PanelStart::IsInHomePanel() const {
  if (Shared<roads::StartScene>().useSelfOnly) return false;
  const Ref<Object> parent = GetObject().Parent();
  return parent && parent->Name() != "Canvas";
}

void PanelStart::Refresh() {
  if (!IsInHomePanel() && Shared<roads::BootStartup>().totalInitProgress >= 1) {
    existTmp() = false;
    frame::UiFrame::Pop(1);
    return;
  }
  for (const Ref<frame::UiBtn>& button : {btnSettings, btnClassic, btnAdventure}) button->GetObject().SetActive(false);
  // A new player, a classic game left running and a player who has not yet met the Home rule go straight to the
  // board; a daily level left running waits for its day to be chosen again.
  const std::optional<SavedGame>& saved = Shared<RestoredGame>().game;
  const bool toGame =
      State().firstPlay || (saved && saved->classicData && saved->gameData.adventureLevelId == 0) || !CanToHome();
  const float delay = frame::Global::Its().BoolFromPool(GlobalKeys::BackStartPanel, false) ? kButtonsAfter : 0;
  frame::MyAsync::Its()
      .StartDebouncing(
          "PanelStart",
          [this, toGame, delay](CancellationSource cts) { return toGame ? ToGame(cts) : AppearBtns(delay, cts); },
          GetObject())
      .Forget();
}

Task<> PanelStart::ToGame(CancellationSource cts) {
  if (IsInHomePanel() && existTmp()) co_return;  // The stand-alone screen is in charge.
  co_await frame::MyAsync::Delay(kButtonsAfter, cts.Token());
  frame::Global::Its().ToPool(GlobalKeys::IsAdventure, false);
  frame::BlackCover::Its().BlackToClear(kClassicCoverSeconds);
  frame::UiFrame::Push(std::string(UiGroups::PanelGame));
}

// The Adventure button has a dot until its first tap.
Task<> PanelStart::AppearBtns(float delay, CancellationSource cts) {
  if (IsInHomePanel() && existTmp()) co_return;
  if (delay > 0) co_await frame::MyAsync::Delay(delay, cts.Token());
  for (const Ref<frame::UiBtn>& button : {btnSettings, btnClassic, btnAdventure}) {
    button->GetObject().SetActive(true);
    if (button == btnAdventure) {
      if (State().btnAdventureClicked) {
        frame::UiTools::HideRedDotFor(button->GetObject());
      } else {
        frame::UiTools::ShowRedDotOn(button->GetObject(), 1, kDotOffsetX, kDotOffsetY);
      }
    }
    ui::ExpandTwice(Ref<Object>(&button->GetObject()), 0.8f, 1.1f, 0.1f, 1, 0.06f, cts);
  }
}

void OlderScene::Describe(Fields<OlderScene>& f) {}

void OlderScene::OnFirstFrame() {
  roads::StartScene& scene = Shared<roads::StartScene>();
  scene = roads::StartScene{};
  scene.useSelfOnly = true;
  scene.useDebug = Shared<LaunchOptions>().dev;
  scene.frameThingsParent = Ref<Object>(&GetObject());
  frame::Entrance::RefreshFrameworks();
  boot::AOTUtils::Init();
  Shared<RestoredGame>().game = LoadOlderState(State());
  OlderState& state = State();
  if (state.timestampStartGame == 0) state.timestampStartGame = frame::GetTimestampForNow();
  frame::Global& global = frame::Global::Its();
  global.ToPool(frame::FrameConst::GlobalKey::soundON, std::function<bool()>([] { return State().soundON; }));
  global.ToPool(frame::FrameConst::GlobalKey::bgmON, std::function<bool()>([] { return State().bgmON; }));
  frame::Global::Its().ToPool(GlobalKeys::IsAdventure, false);
  frame::UiFrame::Push(std::string(UiGroups::PanelStart));
}

}  // namespace zembrel::older
