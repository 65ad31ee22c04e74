#include "older/panel_game.h"

#include "engine/core/log.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/ui_tools.h"
#include "older/board_fill.h"
#include "older/debug_menu.h"
#include "older/drag_rule.h"
#include "older/game_ending.h"
#include "older/game_openings.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/older_tables.h"
#include "older/opening_choice.h"
#include "older/piece_placement.h"
#include "older/play_debug_menu.h"
#include "older/scope.h"
#include "older/tray_dealer.h"
#include "services/roads/start_scene.h"

namespace zembrel::older {
namespace {

constexpr float kFirstSaving = 1;
constexpr float kSavingInterval = 0.5f;
constexpr float kRedDotScale = 0.6f;
constexpr float kRedDotOffset = -5;
// The settings draw over the developer's menu, which stands one step above the screens.
constexpr int kSettingsAboveCanvas = 3;

}  // namespace

ZEMBREL_COMPONENT(PanelGame);

void PanelGame::Describe(Fields<PanelGame>& f) {
  f.Base<frame::UiGroupSingleton<PanelGame>>();
  f.Add(FIELD(mainMatrixParent)).Add(FIELD(bottomMatrixParents)).Add(FIELD(draggingMatrixParent));
  f.Add(FIELD(blockPref)).Add(FIELD(textScore)).Add(FIELD(textBestScore)).Add(FIELD(reviveOffer));
  f.Add(FIELD(parentNoLeftSpace)).Add(FIELD(btnSettings)).Add(FIELD(btnBack)).Add(FIELD(feedback));
  f.Add(FIELD(guide));
  f.Add(FIELD(targets)).Add(FIELD(bestScore)).Add(FIELD(mainMatrix)).Add(FIELD(btnDebug)).Add(FIELD(uisDebug));
  f.Add(FIELD(playerValues));
  f.Add(FIELD(dealer)).Add(FIELD(ending)).Add(FIELD(openings)).Add(FIELD(placement)).Add(FIELD(fill));
  f.Add(FIELD(debugMenu));
  f.Method("UisDebug_Click", &PanelGame::UisDebug_Click);
}

void PanelGame::ConfigAndSaveForStartNew() {
  State().gameRunning = false;
  Shared<RestoredGame>().game.reset();
  SaveNow();
}

void PanelGame::ReloadRuleTables() {
  ClearRuleTableCaches();
  tables = LoadRuleTables();
}

void PanelGame::Init() {
  UiGroupSingleton<PanelGame>::Init();
  shuffleRandom.Seed(Shared<Random>().NextBits());
  tables = LoadRuleTables();
  main.Init(mainMatrixParent, blockPref, kMainLen, kMainLen, true, false);
  bottoms.resize(bottomMatrixParents.size());
  for (size_t i = 0; i < bottomMatrixParents.size(); ++i) {
    bottoms[i].Init(bottomMatrixParents[i], blockPref, kBottomLen, kBottomLen, false, true);
    Object& handle = bottomMatrixParents[i]->Parent() ? *bottomMatrixParents[i]->Parent() : *bottomMatrixParents[i];
    const int idx = static_cast<int>(i);
    frame::UiTools::SetUiDrag(
        handle, [this, idx](const PointerEvent& e) { BeginDrag(idx, e); }, [this](const PointerEvent& e) { OnDrag(e); },
        [this](const PointerEvent& e) { EndDrag(e); });
  }
  const Vec2 cell = mainMatrixParent->Size() / static_cast<float>(kMainLen);
  draggingMatrixParent->SetSize(cell * static_cast<float>(kBottomLen));
  BlockGrid dragGrid;
  dragGrid.Init(draggingMatrixParent, blockPref, kBottomLen, kBottomLen, false, false);
  draggingMatrixParent->SetActive(false);
  drag.Attach(dragGrid);
  guide->Attach(dragGrid, bottomMatrixParents[TutorialGuide::kTray],
                bottoms[TutorialGuide::kTray].BlockImage({kBottomLen / 2, kBottomLen / 2}));
  // The board's place on the screen is known once the first frame has laid it out; effects that come before the
  // first drag stand on it.
  frame::DoActionEndOfFrame([self = Ref<PanelGame>(this)] {
    if (self) self->RefreshScreenParameters();
  });
  // Not over a game that has ended: its result is on the way.
  btnSettings->click = [this] {
    if (game.gameData.isEnd) return;
    frame::Global::Its().ToPool(GlobalKeys::FromPanelStart, false);
    frame::UiFrame::PushAsync(std::string(UiGroups::GroupSettings), false, [](const Ref<Object>& settings) {
      frame::UiTools::ChangeSortingLayerAndOrderFor(*settings, kSettingsAboveCanvas, false);
    });
    frame::AudioSystem::Its().PlaySound("ClickUI");
  };
  btnBack->click = [this] { OnBack(); };
  FillDebugMenu(*uisDebug, PlayDebugOptions());
  btnDebug->click = [this] {
    if (!game.gameData.isEnd) ToggleDebugMenu(*uisDebug);
  };
  reviveOffer->TryInit();
  playerValues->Start();
  frame::MyAsync::Its()
      .StartDebouncing(
          "SavingStatus", [this](CancellationSource cts) { return SavingStatus(cts); }, GetObject())
      .Forget();
}

// The running game is written twice a second, while the screen is shown; the write itself leaves the main thread.
Task<> PanelGame::SavingStatus(CancellationSource cts) {
  co_await frame::MyAsync::Delay(kFirstSaving, cts.Token());
  for (;;) {
    // Between the last placement and the next deal, and while the board is filled for show, the game stays as it
    // was saved last.
    const bool dealDue = std::ranges::all_of(game.trays, &BottomMatrixData::used);
    if (!game.gameData.inFillAnim && !dealDue && GetObject().IsActiveInHierarchy()) Save();
    co_await frame::MyAsync::Delay(kSavingInterval, cts.Token());
  }
}

// A daily level is left as it stands, and goes on when its day is chosen again; a classic game is given up.
void PanelGame::OnBack() {
  if (game.gameData.isEnd) return;
  frame::AudioSystem::Its().PlaySound("Back");
  if (!frame::Global::Its().BoolFromPool(GlobalKeys::IsAdventure)) ConfigAndSaveForStartNew();
  frame::AudioSystem::Its().PauseMainBgm();
  MyAdManager::Its().HideBannerAd();
  frame::MyAsync::Its().StopRepeatable("AnimBottomMatrix");
  // The rest of the last placement's rule goes with the screen; its bonuses stay the player's.
  placement->PayOwedBonuses();
  Save();
  // The screen goes with the pop; the next one takes the game up from here.
  if (State().gameRunning) Shared<RestoredGame>().game = RunningGame();
  frame::UiFrame::Pop(1);
}

void PanelGame::UseDebug() { btnDebug->GetObject().SetActive(Shared<roads::StartScene>().useDebug); }

void PanelGame::UisDebug_Click() { debugMenu->Run(static_cast<PlayDebugOption>(uisDebug->GetSelectedIdx())); }

void PanelGame::Refresh() {
  UseDebug();
  AttrGameGlobal& state = State();
  frame::AudioSystem::Its().PlayMainBgm("GameBgm");
  // Home in the settings is new until it has been used once.
  if (CanToHome()) {
    if (state.btnHomeClicked) {
      frame::UiTools::HideRedDotFor(btnSettings->GetObject());
    } else {
      frame::UiTools::ShowRedDotOn(btnSettings->GetObject(), kRedDotScale, kRedDotOffset, kRedDotOffset);
    }
  }
  const frame::Global& pool = frame::Global::Its();
  std::optional<SavedGame>& saved = Shared<RestoredGame>().game;
  // A new screen has no game of its own yet.
  const Opening opening = ChooseOpening({.adventure = pool.BoolFromPool(GlobalKeys::IsAdventure),
                                         .levelId = pool.IntFromPool(GlobalKeys::AdventureLevelId),
                                         .ownGame = gameSerial > 0 && state.gameRunning,
                                         .runningAdventure = game.gemModeData || game.scoreModeData,
                                         .runningLevelId = game.gameData.adventureLevelId,
                                         .firstPlay = state.firstPlay,
                                         .kept = saved ? &*saved : nullptr});
  if (opening == Opening::GoOn) {
    RefreshScore();
    return;
  }
  std::optional<SavedGame> kept = std::move(saved);
  saved.reset();
  switch (opening) {
    case Opening::GoOn: break;
    case Opening::NewAdventure: openings->StartAdventure(pool.BoolFromPool(GlobalKeys::IsGemMode), std::nullopt); break;
    case Opening::SavedAdventure:
      openings->StartAdventure(pool.BoolFromPool(GlobalKeys::IsGemMode), std::move(kept));
      break;
    case Opening::FirstTutorial: openings->StartTutorial(0, std::nullopt); break;
    case Opening::SavedTutorial: openings->StartTutorial(kept->tutorialIdx, std::move(kept)); break;
    case Opening::SavedClassic: openings->Restore(*kept); break;
    case Opening::NewClassic: openings->StartClassic(); break;
  }
}

void PanelGame::BeginGame() {
  ++gameSerial;
  // A piece still held belongs to the game before: letting go of it places nothing on the new board.
  if (drag.Held()) drag.End(game.board, main);
  mainMatrix->Stop();
  frame::MyAsync::Its().StopRepeatable("AnimBottomMatrix");
  // The way to the result of a board that died goes with its game.
  frame::MyAsync::Its().Stop("ToPanelOver");
  // Each opening shows the buttons and the scores that its game has, when it is ready for them.
  btnBack->GetObject().SetActive(false);
  btnSettings->GetObject().SetActive(false);
  btnDebug->GetObject().SetActive(false);
  targets->Hide();
  bestScore->SetActive(false);
  textScore->GetObject().SetActive(false);
  game.gemModeData.reset();
  game.scoreModeData.reset();
  feedback->ClearScore();
  playerValues->ShowPickerFor(frame::Global::Its().BoolFromPool(GlobalKeys::IsAdventure));
}

BoardGeometry PanelGame::MeasureBoard() const {
  const auto screenPos = [this](int x, int y) {
    return frame::UiTools::UIPosToSceenPos(Vec2(main.View({x, y})->GetObject().WorldPosition()));
  };
  const Vec2 zero = screenPos(0, 0);
  return {.zero = zero,
          .pitch = glm::abs(Vec2(screenPos(1, 0).x - zero.x, screenPos(0, 1).y - zero.y)),
          .lenX = kMainLen,
          .lenY = kMainLen};
}

void PanelGame::ShowBoard() {
  main.cells = game.board;
  main.Refresh();
}

void PanelGame::RefreshScreenParameters() { feedback->SetGeometry(MeasureBoard()); }

void PanelGame::Save() const {
  AttrGameGlobal& state = State();
  const bool running = state.gameRunning;
  // A board that has died is dealt its end a moment later, once its clears have been seen; until then the game stays
  // written as under way, so that a kill meanwhile brings it back, to end as it is taken up, counted and with its
  // revive offer. An end dealt (a dead board or a level won) is no longer running.
  const bool dying = running && game.gameData.isEnd;
  const int owed = placement ? placement->OwedPoints() : 0;
  if (owed == 0 && !dying) {
    SaveState(state, running ? &game : nullptr);
    return;
  }
  SavedGame paid = game;
  paid.gameData.isEnd = false;
  if (owed == 0) {
    SaveState(state, &paid);
    return;
  }
  // The bonuses on their way are written as paid, with the best that they raise, also for a game that has just ended,
  // so that a kill before they land keeps them; the game pays them as it shows them, and the best and its banner
  // follow then.
  paid.gameData.normalScore += owed;
  const int best = state.classicBestScore;
  const bool recordAfterFirst = state.hasNewRecordExcludeFirstTime;
  if (paid.classicData) PiecePlacement::KeepBest(paid.gameData.normalScore, *paid.classicData);
  SaveState(state, running ? &paid : nullptr);
  state.classicBestScore = best;
  state.hasNewRecordExcludeFirstTime = recordAfterFirst;
}

void PanelGame::OnQuit() {
  if (QuittingWithoutSaving()) return;
  if (placement) placement->PayOwedBonuses();
  Save();
}

// A game in the background may never come back to the front: the bonuses on their way are paid before it is written.
void PanelGame::OnPause(bool paused) {
  if (!paused || QuittingWithoutSaving()) return;
  if (placement) placement->PayOwedBonuses();
  Save();
}

// Without a play screen, the game kept for the next one is what goes on.
void PanelGame::SaveNow() {
  if (const Ref<PanelGame> screen = Its()) {
    screen->Save();
    return;
  }
  const std::optional<SavedGame>& kept = Shared<RestoredGame>().game;
  SaveState(State(), kept ? &*kept : nullptr);
}

void PanelGame::RefreshScore() {
  AttrGameGlobal& state = State();
  if (textScore) textScore->SetText(std::to_string(game.gameData.normalScore));
  if (textBestScore) textBestScore->SetText(std::to_string(state.classicBestScore));
}

void PanelGame::BeginDrag(int idx, const PointerEvent& event) {
  const GameData& data = game.gameData;
  if (drag.Held() || !data.enableDrag || data.isEnd || idx >= kTraySlots || game.trays[idx].used) return;
  if (game.tutorialIdx == 0 || game.tutorialIdx == 1) guide->StopHint();
  drag.Begin(idx, game.trays[idx], event.position, event.id);
  ClearSpecifiedMatrix(bottoms[idx].cells);
  bottoms[idx].Refresh();
  RefreshScreenParameters();
}

// Every move places the drag grid; only a move onto another board cell looks for a landing again.
void PanelGame::OnDrag(const PointerEvent& event) {
  if (!drag.IsHeldBy(event.id)) return;
  drag.Move(event.position, game.trays[*drag.Held()], game.board, main, feedback->Geometry(),
            [this](const puzzle::CellList& cells) { return TutorialGuide::Allows(game.tutorialIdx, cells); });
}

void PanelGame::EndDrag(const PointerEvent& event) {
  if (!drag.IsHeldBy(event.id)) return;
  const int idx = *drag.Held();
  const std::optional<puzzle::CellList> landing = drag.End(game.board, main);
  if (!landing) {
    dealer->ShowTray(idx);
    if (game.tutorialIdx == 0 || game.tutorialIdx == 1) openings->PlayTutorialFingerAnim();
    return;
  }
  placement->Place(idx, *landing);
}

Ref<Object> PanelGame::TrayHandle(int idx) const {
  const Ref<Object>& tray = bottomMatrixParents.at(idx);
  return tray->Parent() ? tray->Parent() : tray;
}

bool PanelGame::CanPlace(int idx, Cell anchor) const {
  if (idx < 0 || idx >= kTraySlots || game.trays[idx].used) return false;
  const std::optional<puzzle::CellList> cells = LandingCells(game.trays[idx].shape, game.board, anchor);
  return cells && TutorialGuide::Allows(game.tutorialIdx, *cells);
}

bool PanelGame::IsReady() const {
  return game.gameData.enableDrag && !game.gameData.isEnd && !drag.Held() &&
         std::ranges::any_of(game.trays, [](const BottomMatrixData& tray) { return !tray.used; });
}

// The finger point at which the drag grid, placed by the drag rule, holds the piece's snapping cell on the centre of
// the board cell that it takes when the piece's first cell goes to `at`.
Vec2 PanelGame::FingerToPlace(int idx, Cell at) const {
  return drag.FingerToPlace(game.trays.at(idx).shape, at, MeasureBoard());  // As the next drag will measure it.
}

bool PanelGame::PlacePiece(int idx, Cell anchor) {
  const GameData& data = game.gameData;
  if (!data.enableDrag || data.isEnd || idx < 0 || idx >= kTraySlots || game.trays[idx].used) return false;
  const std::optional<puzzle::CellList> cells = LandingCells(game.trays[idx].shape, game.board, anchor);
  if (!cells || !TutorialGuide::Allows(game.tutorialIdx, *cells)) return false;
  if (game.tutorialIdx == 0 || game.tutorialIdx == 1) guide->StopHint();
  placement->Place(idx, *cells);
  return true;
}

}  // namespace zembrel::older
