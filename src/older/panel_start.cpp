/*
 * Runs the start screen, which on each showing either sends the player straight to the board or
 * pops in its three buttons. Refresh makes that choice and hands it to a debounced task, whose key
 * the two game buttons use to stop it before they open their own screen. Waits pass through the
 * task's cancellation source, while the fields in the shared pool carry the choice of game to the
 * next screen. Inside the home the code also hides and brings back the neighbouring pages around
 * those steps. The end of the file loads the launch records and hands the sound switches to the
 * frame.
 */
#include "older/panel_start.h"

#include "boot/utils/aot_utils.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "engine/scene/type_info.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/sprite_font.h"
#include "frame/ui_tools.h"
#include "older/game_const.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/saved_state.h"
#include "older/scope.h"
#include "services/roads/boot_startup.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "ui/stepped_animations.h"
#include "ui/ui_stack.h"

namespace zembrel::older {
namespace {

constexpr float kButtonsAfter = 0.8f;
constexpr float kClassicCoverSeconds = 0.2f;
constexpr float kAdventureCoverSeconds = 0.3f;
constexpr float kDotOffsetX = -25;
constexpr float kDotOffsetY = -15;
constexpr float kStartupDone = 1;
constexpr float kScoreListenerDelay = 1.2f;
// Counted from the moment the score listener is switched on, not from the showing of the pages.
constexpr float kGemListenerDelay = 2;
constexpr float kFirstBackBarSeconds = 3.2f;
constexpr float kBackBarSeconds = 2.2f;
constexpr float kButtonsAfterBar = 0.3f;
constexpr int kRenameAboveScore = 100;
// These names are looked up in the scene as strings, so an object renamed there must be renamed
// here too; a page that is not found is skipped.
constexpr std::string_view kScoresView = "LeaderboardViewScores";
constexpr std::string_view kGemsView = "LeaderboardViewGems";
constexpr std::string_view kClansView = "ClansView";
constexpr std::string_view kPromotions = "CrossPromotePage";
// Children of the database root that hold the click totals; a changed name would start a new count
// beside the old one.
constexpr std::string_view kClassicClicks = "classicTotalClickCount";
constexpr std::string_view kAdventureClicks = "adventureTotalClickCount";

}  // namespace

ZEMBREL_COMPONENT(PanelStart);

void PanelStart::Describe(Fields<PanelStart>& f) {
  f.Base<frame::UiGroupSingleton<PanelStart>>().Add(FIELD(btnClassic)).Add(FIELD(btnAdventure));
  f.Add(FIELD(btnSettings));
}

// useSelfOnly settles the answer before the scene is looked at. Otherwise the parent's name
// decides: directly under "Canvas" the screen is stand-alone, under another parent it is in the
// home, and with no parent at all the answer is false.
bool PanelStart::IsInHomePanel() const {
  if (Shared<roads::StartScene>().useSelfOnly) return false;
  const Ref<Object> parent = GetObject().Parent();
  return parent && parent->Name() != "Canvas";
}

void PanelStart::Init() {
  UiGroupSingleton<PanelStart>::Init();
  if (IsInHomePanel()) {
    // Drawn first, behind the others.
    if (const Ref<Object> vg = boot::FindSceneObject("VG"); vg && vg->Parent()) vg->Parent()->SetAsFirstSibling();
  }
  btnClassic->click = [this] {
    // The opening is stopped before anything else, so that what is left of it does not act on the
    // screen after the tap.
    frame::MyAsync::Its().Stop("PanelStart");
    HideOtherPages();
    // Set before the push, because the game's screens read the flag from the pool to tell a daily
    // level from a classic game.
    frame::Global::Its().ToPool(GlobalKeys::IsAdventure, false);
    frame::BlackCover::Its().BlackToClear(kClassicCoverSeconds);
    frame::UiFrame::Push(std::string(UiGroups::PanelGame));
    AddClickCount(kClassicClicks);
  };
  btnAdventure->click = [this] {
    frame::MyAsync::Its().Stop("PanelStart");
    HideOtherPages();
    frame::AudioSystem::Its().PlaySound("Button_UIClick");
    frame::Global::Its().ToPool(GlobalKeys::IsAdventure, true);
    State().btnAdventureClicked = true;
    // Comes after btnAdventureClicked is set, so that the written state holds the tap and the red
    // dot stays away at the next launch.
    PanelGame::SaveNow();
    frame::BlackCover::Its().BlackToClear(kAdventureCoverSeconds);
    frame::UiFrame::Push(std::string(UiGroups::PanelCalendar));
    AddClickCount(kAdventureClicks);
  };
  // Unlike the two game buttons, Settings leaves the opening task and the home's other pages as
  // they are.
  btnSettings->click = [] {
    frame::Global::Its().ToPool(GlobalKeys::FromPanelStart, true);
    frame::UiFrame::Push(std::string(UiGroups::GroupSettings), false);
    frame::AudioSystem::Its().PlaySound("ClickUI");
  };
  // The ads are set up now, so that they have loaded by the time the first game asks for one.
  MyAdManager::Its();
}

// The boot road's loading screen sets it when it opens the stand-alone screen.
bool& PanelStart::existTmp() { return Shared<roads::BootLoading>().startScreenStandAlone; }

void PanelStart::Refresh() {
  const bool inHome = IsInHomePanel();
  // Only a stand-alone screen closes here, before it hides or starts anything. Clearing existTmp
  // matters to the home's own start screen, whose opening stops early for as long as the flag is
  // set.
  if (!inHome && Shared<roads::BootStartup>().totalInitProgress >= kStartupDone) {
    existTmp() = false;
    frame::UiFrame::Pop(1);
    return;
  }
  HideOtherPages();
  if (inHome && !startBg) startBg = boot::FindSceneObject("StartBg");
  // The buttons stay inactive until AppearBtns, so they cannot be tapped while the opening still
  // waits.
  for (const Ref<frame::UiBtn>& button : {btnSettings, btnClassic, btnAdventure}) button->GetObject().SetActive(false);
  // A new player, a classic game left running and a player who has not yet met the Home rule go straight to the
  // board; a daily level left running waits for its day to be chosen again.
  const std::optional<SavedGame>& saved = Shared<RestoredGame>().game;
  // A saved classic game needs both its classicData and an adventureLevelId of 0: one with level 3
  // fails this test, and then firstPlay and CanToHome alone decide.
  const bool toGame =
      State().firstPlay || (saved && saved->classicData && saved->gameData.adventureLevelId == 0) || !CanToHome();
  if (inHome && startBg) startBg->SetActive(toGame);
  // The button handlers stop this task by the same key, so the strings must stay equal.
  frame::MyAsync::Its()
      .StartDebouncing(
          "PanelStart", [this, toGame](CancellationSource cts) { return Open(toGame, std::move(cts)); }, GetObject())
      .Forget();
}

// The three ways are tried in order: the board wins over a return from another screen, and the
// plain first showing comes last. Only that last one brings the buttons in before the other pages.
Task<> PanelStart::Open(bool toGame, CancellationSource cts) {
  if (toGame) co_return co_await ToGame(std::move(cts));
  if (frame::Global::Its().BoolFromPool(GlobalKeys::BackStartPanel)) co_return co_await BackFromAnotherScreen(cts);
  co_await WaitForLoadingScreen(cts.Token());
  // Tested after the wait, since the loading screen may open the stand-alone screen meanwhile; the
  // home's screen then leaves the buttons and pages hidden.
  if (IsInHomePanel() && existTmp()) co_return;
  AppearBtns(cts);
  ShowOtherPages(kScoreListenerDelay, kGemListenerDelay);
  if (IsInHomePanel()) CheckUserName().Forget();
}

// Looks once a frame and returns at once when the loading screen is already gone; cancelling the
// token ends the wait.
Task<> PanelStart::WaitForLoadingScreen(CancellationToken token) {
  while (Shared<roads::BootLoading>().showing) co_await NextFrame(token);
}

// Opens the board without a tap, so no click is counted, and the home's other pages stay hidden
// behind it.
Task<> PanelStart::ToGame(CancellationSource cts) {
  co_await WaitForLoadingScreen(cts.Token());
  if (IsInHomePanel() && existTmp()) co_return;
  co_await frame::MyAsync::Delay(kButtonsAfter, cts.Token());
  // An earlier visit to the daily levels may have left the flag true, which would make the pushed
  // screen take this for a daily level.
  frame::Global::Its().ToPool(GlobalKeys::IsAdventure, false);
  frame::BlackCover::Its().BlackToClear(kClassicCoverSeconds);
  frame::UiFrame::Push(std::string(UiGroups::PanelGame));
}

// Back through Home or Back: over the home and online, the loading bar runs once more before the buttons.
Task<> PanelStart::BackFromAnotherScreen(CancellationSource cts) {
  ShowOtherPages(0, 0);
  const roads::BootLoading& loading = Shared<roads::BootLoading>();
  // The bar needs the home, a network and a callback that is set; if one is missing, a plain wait
  // of 0.8 s takes its place. The test of the callback also guards the call below.
  if (!IsInHomePanel() || Shared<Device>().Reachability() == NetworkReachability::NotReachable ||
      !loading.waitHomePanelLoading) {
    co_await frame::MyAsync::Delay(kButtonsAfter, cts.Token());
    AppearBtns(cts);
  } else {
    frame::Global& global = frame::Global::Its();
    // With nothing stored yet the default of true holds, so the first bar gets 3.2 s and the
    // buttons follow at 3.5 s; later returns get 2.2 s and 2.5 s.
    const bool first = global.BoolFromPool(GlobalKeys::FirstBackToHomePanel, true);
    global.ToPool(GlobalKeys::FirstBackToHomePanel, false);
    const float seconds = first ? kFirstBackBarSeconds : kBackBarSeconds;
    loading.waitHomePanelLoading(seconds);
    // The call above is not awaited, so this delay has to cover the bar's whole run and the short
    // gap after it.
    co_await frame::MyAsync::Delay(seconds + kButtonsAfterBar, cts.Token());
    AppearBtns(cts);
  }
  if (IsInHomePanel()) CheckUserName().Forget();
}

// The buttons pop in; the Adventure button has a dot until its first tap.
void PanelStart::AppearBtns(CancellationSource cts) {
  for (const Ref<frame::UiBtn>& button : {btnSettings, btnClassic, btnAdventure}) {
    // Active before the animation starts, as Refresh had switched the button off.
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

// Climbs from this object to its parent and on to that one's parent, then searches beneath it by
// name. The result is empty when an ancestor or the page is missing, so callers test it.
Ref<Object> PanelStart::Page(std::string_view name) const {
  const Ref<Object> parent = GetObject().Parent();
  const Ref<Object> pages = parent ? parent->Parent() : Ref<Object>();
  return pages ? boot::FindUnder(*pages, name) : Ref<Object>();
}

namespace {

// The view's listener of the database connection, by its class's name: the older build knows no social screens.
void SwitchListener(const Ref<Object>& view, bool on) {
  if (!view) return;
  for (const Ref<Component>& component : view->GetAll<Component>()) {
    // Through a reference to a polymorphic object, typeid gives the component's real class, not
    // Component. A class that is not registered gives no type and is passed over.
    const Component& held = *component;
    const RegisteredClass* type = FindClass(typeid(held));
    if (type && type->name == "DBConnectionStateListener") component->SetEnabled(on);
  }
}

}  // namespace

void PanelStart::HideOtherPages() {
  if (!IsInHomePanel()) return;
  for (const std::string_view name : {kGemsView, kScoresView}) {
    if (const Ref<Object> view = Page(name)) {
      // The listener goes off before its view does, so that ShowOtherPages can bring the view back
      // with the listener still silent until its delay has passed.
      SwitchListener(view, false);
      view->SetActive(false);
    }
  }
  for (const std::string_view name : {kClansView, kPromotions}) {
    if (const Ref<Object> page = Page(name)) page->SetActive(false);
  }
}

void PanelStart::ShowOtherPages(float scoreDelay, float gemDelay) {
  if (!IsInHomePanel()) return;
  for (const std::string_view name : {kClansView, kPromotions, kScoresView, kGemsView}) {
    if (const Ref<Object> page = Page(name)) page->SetActive(true);
  }
  if (startBg) startBg->SetActive(false);
  SwitchListenersOn(scoreDelay, gemDelay).Forget();
}

// The delays add up: with 1.2 and 2 the score listener starts after 1.2 s and the gem listener
// after 3.2 s. The waits take no token, so each is followed by a check that this screen is still
// active; a player who has moved on gets no listener switched on.
Task<> PanelStart::SwitchListenersOn(float scoreDelay, float gemDelay) {
  co_await frame::MyAsync::Delay(scoreDelay);
  if (!GetObject().IsActiveInHierarchy()) co_return;
  SwitchListener(Page(kScoresView), true);
  co_await frame::MyAsync::Delay(gemDelay);
  if (GetObject().IsActiveInHierarchy()) SwitchListener(Page(kGemsView), true);
}

// A score of 100 ends the check and 101 goes on. A name with "Player_" in it brings the panel at
// once, without reading hasRenamed; for another name the panel comes only when hasRenamed is
// false.
Task<> PanelStart::CheckUserName() {
  const int score = co_await social::GetIntValueAsync(social::User::GetReference("bestScore"));
  const std::string name = co_await social::GetStringValueAsync(social::User::Name());
  LogInfo("User name:{}", name);
  if (score <= kRenameAboveScore) co_return;
  const bool generated = name.find("Player_") != std::string::npos;
  LogInfo("need to rename: {}", generated ? "True" : "False");
  if (!generated && co_await social::GetBoolValueAsync(social::User::GetReference("hasRenamed"))) co_return;
  Provided<ui::UIStack>().PushAsync<bool>("ForceRenamePanel", false, false).Forget();
}

// Counted only once start-up is whole, as the counters are the server's.
void PanelStart::AddClickCount(std::string_view counter) {
  if (Shared<roads::BootStartup>().totalInitProgress <= kStartupDone) return;
  social::SendUnawaited(social::IncAsync(social::DBCache::Root().Child(std::string(counter)), 1));
}

ZEMBREL_COMPONENT(CrossPromotePageRedDotController);

void CrossPromotePageRedDotController::Describe(Fields<CrossPromotePageRedDotController>& f) {
  f.Add(FIELD(bottomUI)).Add(FIELD(gameUiParent));
}

void CrossPromotePageRedDotController::OnEnable() { LogError("未重写CrossPromotePageRedDotController"); }

void LoadLaunchRecords() {
  RestoredGame& restored = Shared<RestoredGame>();
  // The exchange marks the records as loaded and tells whether they already were, so later calls
  // cannot replace the restored game with one read again.
  if (!std::exchange(restored.loaded, true)) {
    // The first use of the state reads the file.
    restored.game = GameOf(State());
  }
  CopyRemoteSwitches(State());
  // Every time: the boot road may read the records before the frame starts, and a start of the frame empties its pool.
  frame::Global& global = frame::Global::Its();
  // The pool gets functions and not values, so the frame sees a switch changed in the settings
  // without a new call here.
  global.ToPool(frame::FrameConst::GlobalKey::soundON, std::function<bool()>([] { return State().soundON.Val(); }));
  global.ToPool(frame::FrameConst::GlobalKey::bgmON, std::function<bool()>([] { return State().bgmON.Val(); }));
  global.ToPool(frame::FrameConst::GlobalKey::volumeON, std::function<bool()>([] { return State().volumeON.Val(); }));
  global.ToPool(frame::FrameConst::GlobalKey::volumeFactor,
                std::function<float()>([] { return State().volumeFactor.Val(); }));
}

// The boot road's loading screen asks for the records, and with them the remote switches, by this name once start-up
// is done, or when it opens the start screen of its own.
const bool kLaunchRecords = roads::RegisterStaticCall("MyGame", "AttrGameGlobal", "TryInit", LoadLaunchRecords);

}  // namespace zembrel::older
