#include "older/panel_game.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/tree_search.h"
#include "frame/ui_tools.h"
#include "older/adventure_targets.h"
#include "older/block_grid.h"
#include "older/debug_menu.h"
#include "older/drag_rule.h"
#include "older/main_matrix_intro.h"
#include "older/map_reader.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/older_tables.h"
#include "older/panel_calendar.h"
#include "older/piece_generator.h"
#include "older/saved_state.h"
#include "older/score_feedback.h"
#include "older/tray_drag.h"
#include "older/tutorial_guide.h"
#include "puzzle/rules/game.h"
#include "puzzle/rules/scoring.h"
#include "services/roads/start_scene.h"
#include "shell/art/vfx_themes.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr int kLastComboSound = 9;
constexpr int kClassicRevives = 2;
constexpr float kTick = 0.02f;
constexpr float kFirstSaving = 1;
constexpr float kSavingInterval = 0.5f;
constexpr float kDealAfterLastTray = 0.2f;
constexpr float kTrayGrowFrom = 0.2f;
constexpr float kTrayGrowSeconds = 0.2f;
constexpr float kAppearLead = 0.2f;
constexpr float kAppearSeconds = 0.5f;
constexpr int kReviveDealScore = 50;
constexpr float kFillRowSeconds = 0.1f;
constexpr float kClassicResultWait = 3;
constexpr float kAdventureResultWait = 1.8f;
constexpr int kDifficultyPerReviveOffer = 1000;
constexpr int kAdventureDealScore = 100;
constexpr int kAdventureExtraSearch = 4;
constexpr float kDeadAfterDealWait = 0.3f;
constexpr float kWinWait = 1;
constexpr float kGemComboVolume = 0.8f;
constexpr int kBannerAtBottom = 8;
constexpr float kAllClearWait = 0.5f;
constexpr float kAllClearFillRow = 0.08f;
constexpr float kFillTurnWait = 0.2f;
constexpr float kDeadAfterClearWait = 1;
constexpr float kClearFadeSeconds = 0.3f;
constexpr float kComboVolume = 1.2f;
constexpr int kStrongestShake = 6;
constexpr float kShakePerCombo = 0.06f;
constexpr float kShakeSeconds = 0.25f;
constexpr float kTutorialFillRow = 0.1f;
constexpr float kNextTutorialStepWait = 1;
constexpr float kBubbleClearFadeSeconds = 0.2f;
constexpr float kNoSpaceFadeIn = 1.2f;
constexpr float kRedDotScale = 0.6f;
constexpr float kRedDotOffset = -5;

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
  f.Method("UisDebug_Click", &PanelGame::UisDebug_Click);
}

void PanelGame::ConfigAndSaveForStartNew() {
  State().gameRunning = false;
  Shared<RestoredGame>().game.reset();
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
  btnSettings->click = [] {
    frame::Global::Its().ToPool(GlobalKeys::FromPanelStart, false);
    frame::UiFrame::Push(std::string(UiGroups::GroupSettings), false);
  };
  btnBack->click = [this] { OnBack(); };
  FillDebugMenu(*uisDebug, PlayDebugOptions());
  btnDebug->click = [this] {
    if (!gameData.isEnd) ToggleDebugMenu(*uisDebug);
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
    const bool dealDue = std::ranges::all_of(trays, &BottomMatrixData::used);
    if (!gameData.inFillAnim && !dealDue && GetObject().IsActiveInHierarchy()) Save();
    co_await frame::MyAsync::Delay(kSavingInterval, cts.Token());
  }
}

// A daily level is left as it stands, and goes on when its day is chosen again; a classic game is given up.
void PanelGame::OnBack() {
  if (gameData.isEnd) return;
  frame::AudioSystem::Its().PlaySound("Back");
  if (!frame::Global::Its().BoolFromPool(GlobalKeys::IsAdventure)) ConfigAndSaveForStartNew();
  frame::AudioSystem::Its().PauseMainBgm();
  MyAdManager::Its().HideBannerAd();
  frame::MyAsync::Its().StopRepeatable("AnimBottomMatrix");
  Save();
  // The screen goes with the pop; the next one takes the game up from here.
  if (State().gameRunning) Shared<RestoredGame>().game = RunningGame();
  frame::UiFrame::Pop(1);
}

void PanelGame::UseDebug() { btnDebug->GetObject().SetActive(Shared<roads::StartScene>().useDebug); }

void PanelGame::UisDebug_Click() {
  if (gameData.isEnd) return;
  switch (static_cast<PlayDebugOption>(uisDebug->GetSelectedIdx())) {
    case PlayDebugOption::GameOver:
      DealDead();
      uisDebug->TurnOff();
      break;
    case PlayDebugOption::Points: {
      const int points = DebugPoints(gameData, scoreModeData);
      if (points <= 0) break;
      AddScore(points);
      RefreshScore();
      RunPlacementChecks();
      break;
    }
    case PlayDebugOption::NewPieces: RefreshBottomShapes(); break;
    case PlayDebugOption::Combo:
      ++gameData.combo;
      gameData.noCombo = 0;
      break;
    case PlayDebugOption::ResetAndQuit: ResetAndQuit(); break;
    case PlayDebugOption::Ads: SwitchAds(); break;
    case PlayDebugOption::Gems: {
      if (!gemModeData) break;
      const bool open = TakeDebugGems(*gemModeData);
      const std::vector<int>& left = gemModeData->targetGemLeft;
      for (size_t i = 0; i < left.size(); ++i) targets->RefreshGemLeftCountShow(static_cast<int>(i), left[i]);
      if (open) RunPlacementChecks();
      break;
    }
  }
}

void PanelGame::RunPlacementChecks() {
  const GameMode mode{
      .tutorialIdx = tutorialIdx, .isGemGame = gemModeData.has_value(), .hasClassicData = classicData.has_value()};
  const Placement placed = PaintPlacement(board, gameData, mode, "", {});
  frame::AudioSystem::Its().PlaySound("Put");
  gameData.enableDrag = false;
  FinishPlacement(gameSerial, tutorialIdx, placed, "").Forget();
}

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
  const bool adventure = pool.BoolFromPool(GlobalKeys::IsAdventure);
  const int levelId = pool.IntFromPool(GlobalKeys::AdventureLevelId);
  const bool runningAdventure = gemModeData || scoreModeData;
  // Shown again over its own game, it goes on with it. A new screen has none of its own yet.
  const bool ownGame = gameSerial > 0 && state.gameRunning;
  if (ownGame && adventure == runningAdventure && (!adventure || gameData.adventureLevelId == levelId)) {
    RefreshScore();
    return;
  }
  std::optional<SavedGame>& saved = Shared<RestoredGame>().game;
  std::optional<SavedGame> game = std::move(saved);
  saved.reset();
  if (adventure) {
    const bool isContinue = game && game->gameData.adventureLevelId == levelId && levelId != 0;
    StartAdventure(pool.BoolFromPool(GlobalKeys::IsGemMode), isContinue ? std::move(game) : std::nullopt);
  } else if (state.firstPlay) {
    StartTutorial(0, std::nullopt);
  } else if (game && game->tutorialIdx >= 0) {
    StartTutorial(game->tutorialIdx, std::move(game));
  } else if (game && game->classicData && game->gameData.adventureLevelId == 0) {
    Restore(*game);
  } else {
    StartClassic();
  }
}

void PanelGame::BeginGame() {
  ++gameSerial;
  mainMatrix->Stop();
  frame::MyAsync::Its().StopRepeatable("AnimBottomMatrix");
  btnBack->GetObject().SetActive(false);
  targets->Hide();
  bestScore->SetActive(true);
  textScore->GetObject().SetActive(true);
  gemModeData.reset();
  scoreModeData.reset();
  frame::MyAsync::Its().Stop("AnimMainMatrixFillAllThenReturn");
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

void PanelGame::RefreshScreenParameters() { feedback->SetGeometry(MeasureBoard()); }

void PanelGame::StartClassic() {
  BeginGame();
  tutorialIdx = kNoTutorial;
  btnSettings->GetObject().SetActive(true);
  AttrGameGlobal& state = State();
  state.gameRunning = true;
  board = MainMatrix(kMainLen, kMainLen, true, false);
  gameData = GameData{.leftReviveTimes = kClassicRevives};
  classicData = ClassicData{};
  reviveOffer->Hide();
  parentNoLeftSpace->SetActive(false);
  trays.assign(kTraySlots, BottomMatrixData{.used = true});

  if (!tables->config.alwaysEmpty) {
    const LevelInfo level = ClassicStartLevel();
    for (const auto& cell : level.board) SetBlockForSpecifiedMatrix(board, true, BlockTypeOf(cell), cell.pos);
    gameData.fixedShapeNames = level.pawn;
  }
  main.cells = board;
  main.Refresh();
  RefreshScore();
  ClassicIntro(gameSerial, false).Forget();
}

// A pixel picture or a classic start board, each picture as likely as each board.
LevelInfo PanelGame::ClassicStartLevel() const {
  Random& random = Shared<Random>();
  const MapReader& pictures = MapReader::Shipped();
  const int n = pictures.GetPixelMapCount();
  const int boards = tables->classicLevels.GetLevelsCount();
  if (State().PixelArtBoard == 1 && n > 0) {
    const int r = n + boards > 1 ? random.Range(1, n + boards) : 1;
    if (r <= n) return pictures.ReadRandomTexture2D(random);
  }
  return tables->classicLevels.GetRandomLevel(random);
}

void PanelGame::Restore(const SavedGame& saved) {
  BeginGame();
  tutorialIdx = kNoTutorial;
  btnSettings->GetObject().SetActive(true);
  State().gameRunning = true;
  board = saved.board;
  trays = saved.trays;
  gameData = saved.gameData;
  gameData.inFillAnim = false;  // A fill that was running when the game was kept is over.
  classicData = saved.classicData ? saved.classicData : ClassicData{};
  reviveOffer->Hide();
  parentNoLeftSpace->SetActive(false);
  main.cells = board;
  main.Refresh();
  for (int i = 0; i < kTraySlots; ++i) ShowTray(i);
  RefreshScore();
  if (gameData.combo >= 1) feedback->ShowScoreComboAnim();
  ClassicIntro(gameSerial, true).Forget();
}

// The board's intro with the trays hidden, then the pieces: a game taken up again has its own.
Task<> PanelGame::ClassicIntro(int serial, bool isContinue) {
  gameData.enableDrag = false;
  for (const Ref<Object>& tray : bottomMatrixParents) tray->SetActive(false);
  if (State().EnterGameAnimation == 1) {
    co_await mainMatrix->BlockAnim();
  } else {
    co_await FillAllThenReturn(isContinue ? 0 : kAllClearFillRow, isContinue ? kTutorialFillRow : kAllClearFillRow);
  }
  if (serial == gameSerial) DealOrRestoreTrays(serial, isContinue);
}

void PanelGame::DealOrRestoreTrays(int serial, bool isContinue) {
  for (const Ref<Object>& tray : bottomMatrixParents) tray->SetActive(true);
  if (!isContinue || std::ranges::all_of(trays, &BottomMatrixData::used)) {
    RefreshBottomShapes();
  } else {
    LoadBottomShapes();
    if (CheckDead(trays, board)) {
      gameData.isEnd = true;
      DeadAfterDeal(serial).Forget();
    }
  }
  if (!gameData.isEnd) gameData.enableDrag = true;
}

void PanelGame::LoadBottomShapes() {
  for (int i = 0; i < kTraySlots; ++i) {
    if (trays[i].used) {
      ShowTray(i);
    } else {
      SetBottomMatrix(i, true);
    }
  }
}

void PanelGame::SetBottomMatrix(int idx, bool animExpand) {
  ShowTray(idx);
  frame::MyAsync::Its()
      .StartRepeatable(
          "AnimBottomMatrix",
          [this, idx, animExpand](CancellationSource cts) { return AnimBottomMatrix(idx, animExpand, cts); })
      .Forget();
}

// The piece shows a frame later, growing out of its tray; outside the first two tutorial steps a light plays where it
// lands, and outside the tutorial the banner is asked for.
Task<> PanelGame::AnimBottomMatrix(int idx, bool animExpand, CancellationSource cts) {
  const Ref<Object> grid = bottomMatrixParents[idx];
  const Ref<Object> handle = TrayHandle(idx);
  grid->SetActive(false);
  co_await frame::MyAsync::Delay(kTick, cts.Token());
  grid->SetActive(true);
  if (animExpand) ui::ExpandOnce(handle, kTrayGrowFrom, 1, kTrayGrowSeconds, cts);
  if (tutorialIdx == 0 || tutorialIdx == 1) co_return;
  // At the tray's middle, where its grid rests.
  const Ref<Object> appear = frame::GetAnimEffectUnder(*handle, "BlockAppear");
  if (appear) {
    appear->SetLocalPosition(Vec3(0));
    appear->SetActive(false);
  }
  co_await frame::MyAsync::Delay(kAppearLead, cts.Token());
  if (appear) appear->SetActive(true);
  co_await frame::MyAsync::Delay(kAppearSeconds, cts.Token());
  if (tutorialIdx == kNoTutorial) MyAdManager::Its().ShowBannerAd(kBannerAtBottom).Forget();
}

SavedGame PanelGame::RunningGame() const {
  return {board, trays, gameData, classicData, gemModeData, scoreModeData, tutorialIdx};
}

// A game that has ended is no longer kept.
void PanelGame::Save() const {
  if (!State().gameRunning || gameData.isEnd) {
    SaveState(State(), nullptr);
    return;
  }
  const SavedGame game = RunningGame();
  SaveState(State(), &game);
}

void PanelGame::StartTutorial(int idx, std::optional<SavedGame> saved) {
  AttrGameGlobal& state = State();
  const std::optional<TutorialGuide::Step> step = TutorialGuide::Load(tables->tutorialLevels, idx);
  if (!step) {
    LogError("tutorial step {} has no level with a catalogue piece; a classic game starts instead", idx);
    state.firstPlay = false;
    tutorialIdx = kNoTutorial;
    StartClassic();
    return;
  }
  const bool continued = saved.has_value();
  if (continued) {
    BeginGame();
    board = saved->board;
    trays = saved->trays;
    gameData = saved->gameData;
    gameData.inFillAnim = false;
    classicData = saved->classicData;
  } else if (idx == 0) {
    BeginGame();
    board = MainMatrix(kMainLen, kMainLen, true, false);
    gameData = GameData{};
    classicData.reset();
  }
  state.gameRunning = true;
  tutorialIdx = idx;
  if (!classicData) classicData = ClassicData{};
  reviveOffer->Hide();
  parentNoLeftSpace->SetActive(false);
  if (!continued) {
    gameData.leftReviveTimes = kClassicRevives;
    for (const auto& cell : step->level.board) SetBlockForSpecifiedMatrix(board, true, BlockTypeOf(cell), cell.pos);
    trays.assign(kTraySlots, BottomMatrixData{.used = true});
  }
  gameData.enableDrag = false;
  main.cells = board;
  main.Refresh();
  RefreshScore();
  btnSettings->GetObject().SetActive(idx >= TutorialGuide::kLastStep);
  if (idx >= TutorialGuide::kLastStep) state.firstPlay = false;
  TutorialStep(gameSerial, idx, continued, step->piece).Forget();
}

// Deals the step's one piece into the middle tray, after the board has filled and emptied on the first step.
Task<> PanelGame::TutorialStep(int serial, int idx, bool continued, const Shape* piece) {
  for (int i = 0; i < kTraySlots; ++i) ShowTray(i);
  if (idx == 0 || continued) co_await FillAllThenReturn(0, kTutorialFillRow);
  if (serial != gameSerial || idx != tutorialIdx) co_return;
  if (!continued || trays[TutorialGuide::kTray].used) {
    trays[TutorialGuide::kTray] = {.shape = *piece, .blockType = TutorialGuide::PieceColour(idx)};
  }
  SetBottomMatrix(TutorialGuide::kTray, idx >= TutorialGuide::kLastStep);
  gameData.enableDrag = true;
  if (idx < TutorialGuide::kLastStep) PlayTutorialFingerAnim();
}

void PanelGame::PlayTutorialFingerAnim() {
  guide->PlayHint(trays[TutorialGuide::kTray], main.BlockImage(TutorialGuide::HintTarget(tutorialIdx)));
}

bool PanelGame::TutorialAllows(const puzzle::CellList& cells) const {
  return TutorialGuide::Allows(tutorialIdx, cells);
}

void PanelGame::OnQuit() {
  if (!QuittingWithoutSaving()) Save();
}

void PanelGame::OnPause(bool paused) {
  if (paused && !QuittingWithoutSaving()) Save();
}

// Without a play screen, the game kept for the next one is what goes on.
void PanelGame::SaveNow() {
  if (const Ref<PanelGame> game = Its()) {
    game->Save();
    return;
  }
  const std::optional<SavedGame>& kept = Shared<RestoredGame>().game;
  SaveState(State(), kept ? &*kept : nullptr);
}

void PanelGame::RefreshBottomShapes(std::optional<int> useScore) {
  Random& random = Shared<Random>();
  const PieceGenerator generator{*tables, random, shuffleRandom, Shared<roads::StartScene>().useDebug};
  if (classicData) {
    // Every revive offer already made takes 1000 points off the difficulty.
    const int score = useScore.value_or(
        std::max(0, gameData.normalScore - kDifficultyPerReviveOffer * (kClassicRevives - gameData.leftReviveTimes)));
    const std::vector<const Shape*> pieces = generator.UseClassic(gameData, board, score, 0);
    for (int i = 0; i < kTraySlots; ++i) {
      trays[i] = {.shape = *pieces.at(i), .blockType = GetRandomBlockType(false, random)};
      SetBottomMatrix(i, true);
    }
  } else if (gemModeData || scoreModeData) {
    const std::vector<const Shape*> pieces =
        generator.UseClassic(gameData, board, useScore.value_or(kAdventureDealScore), kAdventureExtraSearch);
    const PawnGemRow* chances = nullptr;
    if (gemModeData) {
      int sum = 0;
      for (int left : gemModeData->targetGemLeft) sum += left;
      chances = tables->GemChancesFor(sum);
    }
    std::vector<std::string> wanted;
    for (size_t t = 0; chances && t < gemModeData->targetGemTypes.size(); ++t) {
      if (gemModeData->targetGemLeft[t] > 0) wanted.push_back(gemModeData->targetGemTypes[t]);
    }
    for (int i = 0; i < kTraySlots; ++i) {
      trays[i] = chances ? DealGemTray(*pieces.at(i), chances->GemProb[i], wanted, random)
                         : BottomMatrixData{.shape = *pieces.at(i), .blockType = GetRandomBlockType(false, random)};
      if (trays[i].used) {
        ShowTray(i);
      } else {
        SetBottomMatrix(i, true);
      }
    }
  }
  if (CheckDead(trays, board)) {
    gameData.isEnd = true;
    DeadAfterDeal(gameSerial).Forget();
  }
}

Task<> PanelGame::DeadAfterDeal(int serial) {
  co_await frame::MyAsync::Delay(kDeadAfterDealWait);
  if (serial == gameSerial) DealDead();
}

void PanelGame::ShowTray(int idx) {
  if (idx >= static_cast<int>(bottoms.size())) return;
  BlockGrid& grid = bottoms[idx];
  ClearSpecifiedMatrix(grid.cells);
  if (!trays[idx].used) {
    for (Cell cell : trays[idx].shape) SetBlockForSpecifiedMatrix(grid.cells, true, trays[idx].blockType, cell);
    if (!trays[idx].gemType.empty())
      SetBlockForSpecifiedMatrix(grid.cells, true, trays[idx].gemType, trays[idx].gemPos);
  }
  grid.Refresh();
  // The piece's own centre, the mean of its cells, and not its 5 by 5 grid's, sits in the middle of the tray.
  Vec2 sum(0);
  for (Cell cell : trays[idx].shape) {
    sum += Vec2(grid.View(cell)->GetObject().AnchoredPosition());
  }
  const std::size_t count = trays[idx].shape.size();
  grid.parent->SetAnchoredPosition(count == 0 ? Vec2(0) : -sum / static_cast<float>(count));
}

void PanelGame::RefreshScore() {
  AttrGameGlobal& state = State();
  if (textScore) textScore->SetText(std::to_string(gameData.normalScore));
  if (textBestScore) textBestScore->SetText(std::to_string(state.classicBestScore));
}

void PanelGame::BeginDrag(int idx, const PointerEvent& event) {
  if (drag.Held() || !gameData.enableDrag || gameData.isEnd || idx >= kTraySlots || trays[idx].used) return;
  if (tutorialIdx == 0 || tutorialIdx == 1) guide->StopHint();
  drag.Begin(idx, trays[idx], event.position);
  ClearSpecifiedMatrix(bottoms[idx].cells);
  bottoms[idx].Refresh();
  RefreshScreenParameters();
}

// Every move places the drag grid; only a move onto another board cell looks for a landing again.
void PanelGame::OnDrag(const PointerEvent& event) {
  if (!drag.Held()) return;
  drag.Move(event.position, trays[*drag.Held()], board, main, feedback->Geometry(),
            [this](const puzzle::CellList& cells) { return TutorialAllows(cells); });
}

void PanelGame::EndDrag(const PointerEvent& event) {
  if (!drag.Held()) return;
  const int idx = *drag.Held();
  const std::optional<puzzle::CellList> landing = drag.End(board, main);
  if (!landing) {
    ShowTray(idx);
    if (tutorialIdx == 0 || tutorialIdx == 1) PlayTutorialFingerAnim();
    return;
  }

  Place(idx, *landing);
}

Ref<Object> PanelGame::TrayHandle(int idx) const {
  const Ref<Object>& tray = bottomMatrixParents.at(idx);
  return tray->Parent() ? tray->Parent() : tray;
}

bool PanelGame::CanPlace(int idx, Cell anchor) const {
  if (idx < 0 || idx >= kTraySlots || trays[idx].used) return false;
  const std::optional<puzzle::CellList> cells = LandingCells(trays[idx].shape, board, anchor);
  return cells && TutorialAllows(*cells);
}

bool PanelGame::IsReady() const {
  return gameData.enableDrag && !gameData.isEnd && !drag.Held() &&
         std::ranges::any_of(trays, [](const BottomMatrixData& tray) { return !tray.used; });
}

// The finger point at which the drag grid, placed by the drag rule, holds the piece's snapping cell on the centre of
// the board cell that it takes when the piece's first cell goes to `at`.
Vec2 PanelGame::FingerToPlace(int idx, Cell at) const {
  return drag.FingerToPlace(trays.at(idx).shape, at, MeasureBoard());  // As the next drag will measure it.
}

bool PanelGame::PlacePiece(int idx, Cell anchor) {
  if (!gameData.enableDrag || gameData.isEnd || idx < 0 || idx >= kTraySlots || trays[idx].used) return false;
  const std::optional<puzzle::CellList> cells = LandingCells(trays[idx].shape, board, anchor);
  if (!cells || !TutorialAllows(*cells)) return false;
  if (tutorialIdx == 0 || tutorialIdx == 1) guide->StopHint();
  Place(idx, *cells);
  return true;
}

void PanelGame::Place(int idx, const puzzle::CellList& cells) {
  trays[idx].used = true;
  ShowTray(idx);
  const std::string blockType = *trays[idx].blockType;
  const GameMode mode{
      .tutorialIdx = tutorialIdx, .isGemGame = gemModeData.has_value(), .hasClassicData = classicData.has_value()};
  const int step = tutorialIdx;
  // The last step's placement turns the tutorial into a classic game.
  if (!mode.InGuidedStep()) tutorialIdx = kNoTutorial;
  const int before = gameData.normalScore;
  const std::string gemType = trays[idx].gemType;
  // A gem piece is its colour's cells painted, and then its gem cell placed: the gem cell alone counts.
  puzzle::CellList placedCells = cells;
  std::string placedType = blockType;
  if (!gemType.empty()) {
    const Cell gemCell = cells.front() + (trays[idx].gemPos - trays[idx].shape.front());
    for (Cell cell : cells) SetBlockForSpecifiedMatrix(board, true, blockType, cell);
    placedCells = {gemCell};
    placedType = gemType;
  }
  const Placement placed = PaintPlacement(board, gameData, mode, placedType, placedCells);
  if (step == kNoTutorial && placed.eliminationCount > 0) {
    MyAdManager::Its().ShowBannerAd(kBannerAtBottom).Forget();
  }
  RefreshScreenParameters();
  gameData.normalScore = before;
  AddScore(placed.scoredAtOnce);
  main.cells = board;
  main.Refresh();
  const std::string theme = playerValues->ClearTheme(frame::Global::Its().BoolFromPool(GlobalKeys::IsAdventure));
  for (const MatrixBlock& cleared : placed.clearedCells) EliminateBlock(cleared);
  CreditGems(placed.clearedCells);
  for (int x : placed.fullXs) feedback->ShowEliminateAnimFor(true, x, blockType, theme);
  for (int y : placed.fullYs) feedback->ShowEliminateAnimFor(false, y, blockType, theme);

  frame::AudioSystem& audio = frame::AudioSystem::Its();
  const std::string praise = GetPerformanceStringByEliminationCount(placed.eliminationCount, placed.isAllCleared);
  if (placed.eliminationCount == 0) {
    audio.PlaySound("Put");
    if (gameData.combo == kNoCombo && gameData.noCombo >= puzzle::kMissesThatEndACombo) {
      feedback->HideAnimScoreCombo();
    }
  } else {
    const Vec2 showPos = feedback->Geometry().ShowPosFor(placed.fullXs, placed.fullYs);
    if (placed.comboScore > 0) {
      feedback->ShowScoreComboAnim();
      ComboFeedback(gameSerial, showPos, placed, blockType).Forget();  // Never in a gem game: it has no combo bonus.
      if (gameData.combo >= 2) {
        ui::Shaking2D(Ref<Object>(&GetObject()), true, true,
                      static_cast<float>(std::min(gameData.combo, kStrongestShake)) * kShakePerCombo, kShakeSeconds);
      }
    } else {
      feedback
          ->ShowScoreAndPerformance(showPos, false, placed.linePoints, placed.eliminationCount, placed.isAllCleared,
                                    blockType)
          .Forget();
      if (!praise.empty() && !(classicData && gameData.combo > 0)) audio.PlaySound(praise);
    }
    // A chosen theme has a sound of its own instead.
    if (State().CustomizeVFX != 1 || playerValues->Theme() == shell::kDefaultTheme) {
      audio.PlaySound(fmt::format("Combo{}", std::clamp(gameData.combo, 0, kLastComboSound)),
                      gemModeData ? kGemComboVolume : kComboVolume, -1, true, false);
    }
  }
  FinishPlacement(gameSerial, step, placed, blockType).Forget();
  if (!mode.InGuidedStep() && std::ranges::all_of(trays, &BottomMatrixData::used)) {
    DealAfterLastTray(gameSerial).Forget();
  }
}

Task<> PanelGame::FinishPlacement(int serial, int step, Placement placed, std::string blockType) {
  if (step == 0 || step == 1) {
    co_await frame::MyAsync::Delay(kNextTutorialStepWait);
    if (serial == gameSerial && tutorialIdx == step) StartTutorial(step + 1, std::nullopt);
    co_return;
  }
  if (placed.allClearScore > 0) {
    co_await frame::MyAsync::Delay(kAllClearWait);
    if (serial != gameSerial) co_return;
    AddScore(placed.allClearScore);
    feedback->ShowAllClearScoreAndPerformance(placed.allClearScore, blockType).Forget();
    co_await FillAllThenReturn(kAllClearFillRow, kAllClearFillRow);
    if (serial != gameSerial) co_return;
  }
  if (LevelWon()) {
    gameData.isEnd = true;
    uisDebug->TurnOff();
    co_await frame::MyAsync::Delay(kWinWait);
    if (serial != gameSerial) co_return;
    if (gemModeData) {
      co_await targets->AnimGemModeWin();
    } else {
      co_await targets->AnimScoreModeWin(scoreModeData->targetScore);
    }
    if (serial == gameSerial) DealEnd();
    co_return;
  }
  if (CheckDead(trays, board)) {
    // The lines' clearing is seen before the board gives up.
    gameData.isEnd = true;
    if (placed.eliminationCount > 0) co_await frame::MyAsync::Delay(kDeadAfterClearWait);
    if (serial == gameSerial) DealDead();
    co_return;
  }
  gameData.enableDrag = true;
}

// The next three pieces come a moment after the last one has been placed, once the placement's rule has run: never
// after a win, nor into a game that has ended or been replaced.
Task<> PanelGame::DealAfterLastTray(int serial) {
  co_await frame::MyAsync::Delay(kDealAfterLastTray);
  const Ref<PanelGame> self(this);
  co_await WaitUntil([&] { return !self || serial != gameSerial || gameData.enableDrag || gameData.isEnd; });
  if (!self || serial != gameSerial || gameData.isEnd || !std::ranges::all_of(trays, &BottomMatrixData::used)) {
    co_return;
  }
  RefreshBottomShapes();
}

// The bonus is the player's even when a later clear cuts its badge short.
Task<> PanelGame::ComboFeedback(int serial, Vec2 showPos, Placement placed, std::string blockType) {
  const int combo = gameData.combo;
  try {
    co_await feedback->ShowCombo(showPos, combo);
  } catch (const Cancelled&) {
  }
  if (serial != gameSerial) co_return;
  AddScore(placed.comboScore);
  feedback
      ->ShowScoreAndPerformance(showPos, combo > 0, placed.comboScore, placed.eliminationCount, placed.isAllCleared,
                                blockType)
      .Forget();
  const std::string praise = GetPerformanceStringByEliminationCount(placed.eliminationCount, placed.isAllCleared);
  if (!praise.empty()) frame::AudioSystem::Its().PlaySound(praise);
}

void PanelGame::AddScore(int addVal) {
  gameData.normalScore += addVal;
  if (scoreModeData) targets->CountScoreTo(std::min(gameData.normalScore, scoreModeData->targetScore));
  if (!classicData) return;
  AttrGameGlobal& state = State();
  if (gameData.normalScore > state.classicBestScore) {
    const int best = state.classicBestScore;
    state.classicBestScore = gameData.normalScore;
    if (best != 0 && !classicData->newRecord) feedback->PlayNewRecord();
    classicData->newRecord = true;
    if (state.classicPlayCount >= 1) state.hasNewRecordExcludeFirstTime = true;
  }
  feedback->PlayScoreAddingAnim(gameData.normalScore, classicData->newRecord);
}

void PanelGame::EliminateBlock(const MatrixBlock& was) {
  const Ref<Image> image = main.BlockImage({was.x, was.y});
  if (!image) return;
  // The record is empty already; the picture of what was there fades away.
  ShowSprite(*image, BlockSprite(was.blockType.value_or("")));
  image->GetObject().SetLocalScale(1);
  FadeCell(image, {was.x, was.y}).Forget();
}

Task<> PanelGame::FadeCell(Ref<Image> image, Cell pos) {
  const float seconds = playerValues->Theme() == "Bubble" ? kBubbleClearFadeSeconds : kClearFadeSeconds;
  co_await ui::UiColoring(image, image->GetColor().WithAlpha(0), seconds);
  main.RefreshBlockShow(pos);
}

// Fills the empty cells row by row from the bottom, and empties them again from the top. Cells with blocks are left.
Task<> PanelGame::FillAllThenReturn(float upInterval, float downInterval) {
  gameData.inFillAnim = true;
  std::vector<std::vector<Cell>> rows(kMainLen);
  for (int y = 0; y < kMainLen; ++y) {
    rows[y] = FillEmptyCellsOfRow(y);
    if (upInterval > 0) co_await frame::MyAsync::Delay(upInterval);
  }
  if (upInterval > 0) co_await frame::MyAsync::Delay(kFillTurnWait);
  for (int y = kMainLen - 1; y >= 0; --y) {
    for (Cell cell : rows[y]) {
      main.cells[cell] = board[cell];
      main.RefreshBlockShow(cell);
    }
    if (downInterval > 0) co_await frame::MyAsync::Delay(downInterval);
  }
  gameData.inFillAnim = false;
}

void PanelGame::DealDead() {
  uisDebug->TurnOff();
  gameData.isEnd = true;
  gameData.enableDrag = false;
  frame::AudioSystem::Its().PauseMainBgm();
  AttrGameGlobal& state = State();
  const int counted = state.classicPlayCount;
  if (classicData) state.classicPlayCount = counted + 1;
  ConfigAndSaveForStartNew();
  Save();

  const bool qualifies =
      !classicData || puzzle::ClassicScoreEarnsRevive(gameData.normalScore, counted, state.classicBestScore);
  if (!qualifies || gameData.leftReviveTimes < 1) {
    ToPanelOver();
    return;
  }
  // The offer itself uses a revive up, whatever the player does with it.
  --gameData.leftReviveTimes;
  // Beside the ad revive, a revive for coins when the switch offers it.
  reviveOffer->Open(state.ShowBgInter == 1,
                    {.revive = [this, counted] { Revive(counted); },
                     .decline = [this] { ToPanelOver(); },
                     .stillOffered = [this, serial = gameSerial] { return serial == gameSerial; },
                     .coins = [this] { return playerValues->Coins(); }});
}

void PanelGame::Revive(int classicPlayCountBefore) {
  gameData.isEnd = false;
  State().gameRunning = true;
  RefreshBottomShapes(kReviveDealScore);
  gameData.enableDrag = true;
  frame::AudioSystem::Its().PlaySound("Revive");
  State().classicPlayCount = classicPlayCountBefore;
  frame::AudioSystem::Its().ContinueMainBgm();
  if (gameData.isEnd) return;  // The deal left nothing that fits: the board gives up shortly, once.
  Save();
}

void PanelGame::ToPanelOver() {
  MyAdManager::Its().CloseNativeAD();
  frame::MyAsync::Its()
      .StartThrottling("ToPanelOver", [this](CancellationSource cts) { return ResultRoad(cts); })
      .Forget();
}

Task<> PanelGame::ResultRoad(CancellationSource cts) {
  const bool adventure = gemModeData || scoreModeData;
  frame::AudioSystem::Its().PlaySound(adventure ? "Fail" : "GameOver");
  FillBoard(cts).Forget();
  parentNoLeftSpace->SetActive(true);
  ui::AllUiFromClearToOriginColor(parentNoLeftSpace, kNoSpaceFadeIn, cts);
  co_await frame::MyAsync::Delay(adventure ? kAdventureResultWait : kClassicResultWait, cts.Token());
  parentNoLeftSpace->SetActive(false);
  if (CanToHome()) co_await MyAdManager::Its().ShowInterstitialAd(false);
  if (adventure) {
    ToPanelAdventureOver();
    co_return;
  }
  frame::Global& global = frame::Global::Its();
  global.ToPool(GlobalKeys::ToGameOver, !(classicData && classicData->newRecord));
  global.ToPool(GlobalKeys::NormalScore, gameData.normalScore);
  frame::UiFrame::Push(std::string(UiGroups::PanelClassicOver), true);
}

// The board fills up row by row, from the bottom, and stays full until the next game.
Task<> PanelGame::FillBoard(CancellationSource cts) {
  gameData.inFillAnim = true;
  for (int y = 0; y < kMainLen; ++y) {
    FillEmptyCellsOfRow(y);
    co_await frame::MyAsync::Delay(kFillRowSeconds, cts.Token());
  }
}

std::vector<Cell> PanelGame::FillEmptyCellsOfRow(int y) {
  std::vector<Cell> filled;
  for (int x = 0; x < kMainLen; ++x) {
    if (main.cells[{x, y}].occupied) continue;
    filled.push_back({x, y});
    SetBlockForSpecifiedMatrix(main.cells, true, GetRandomBlockType(false, Shared<Random>()), {x, y});
    main.RefreshBlockShow({x, y});
  }
  return filled;
}

void PanelGame::StartAdventure(bool isGem, std::optional<SavedGame> saved) {
  BeginGame();
  tutorialIdx = kNoTutorial;
  classicData.reset();
  bestScore->SetActive(false);
  textScore->GetObject().SetActive(false);  // A daily level counts its targets, not its score.
  btnSettings->GetObject().SetActive(true);
  reviveOffer->Hide();
  parentNoLeftSpace->SetActive(false);
  State().gameRunning = true;
  const bool isContinue = saved.has_value();
  if (isContinue) {
    board = saved->board;
    trays = saved->trays;
    gameData = saved->gameData;
    gameData.inFillAnim = false;
    gemModeData = saved->gemModeData;
    scoreModeData = saved->scoreModeData;
  } else {
    const frame::Global& pool = frame::Global::Its();
    const LevelInfo level = pool.FromPool<LevelInfo>(GlobalKeys::AdventureLevelInfo);
    board = MainMatrix(kMainLen, kMainLen, true, false);
    gameData = GameData{.adventureLevelId = pool.IntFromPool(GlobalKeys::AdventureLevelId)};
    gameData.fixedShapeNames = level.pawn;
    trays.assign(kTraySlots, BottomMatrixData{.used = true});
    for (const auto& cell : level.board) SetBlockForSpecifiedMatrix(board, true, BlockTypeOf(cell), cell.pos);
    if (isGem) {
      gemModeData = GemModeData{};
      for (const auto& [colour, need] : level.target) {
        if (colour == kScoreTarget) continue;
        gemModeData->targetGemTypes.push_back("gem_" + colour);
        gemModeData->targetGemLeft.push_back(need);
        gemModeData->targetGemNeed.push_back(need);
      }
    } else {
      int target = 0;
      for (const auto& [key, value] : level.target) {
        if (key == kScoreTarget) target = value;
      }
      scoreModeData = ScoreModeData{target};
    }
  }
  // A saved game of the other kind of level is no game of this one.
  if (isGem != gemModeData.has_value()) {
    StartAdventure(isGem, std::nullopt);
    return;
  }
  gameData.enableDrag = false;
  gameData.isEnd = false;
  main.cells = board;
  main.Refresh();
  RefreshScore();
  for (int i = 0; i < kTraySlots; ++i) ShowTray(i);
  AdventureOpening(gameSerial, isContinue).Forget();
}

// The targets' banner, then the pieces: the saved ones of a level taken up again, else a deal.
Task<> PanelGame::AdventureOpening(int serial, bool isContinue) {
  for (const Ref<Object>& tray : bottomMatrixParents) tray->SetActive(false);
  if (gemModeData) {
    targets->ShowGemTargets(gemModeData->targetGemTypes, gemModeData->targetGemLeft);
    co_await targets->PlayGemBanner(gemModeData->targetGemTypes, gemModeData->targetGemLeft);
  } else {
    targets->ShowScoreTarget(scoreModeData->targetScore, gameData.normalScore);
    co_await targets->PlayScoreBanner(scoreModeData->targetScore);
  }
  if (serial != gameSerial) co_return;
  btnBack->GetObject().SetActive(true);
  DealOrRestoreTrays(serial, isContinue);
}

// Each gem of a target kind that a clear takes flies to its counter, which counts down once it arrives.
void PanelGame::CreditGems(const std::vector<MatrixBlock>& cleared) {
  if (!gemModeData) return;
  for (const MatrixBlock& cell : cleared) {
    const std::string type = cell.blockType.value_or("");
    if (!IsGem(type)) continue;
    const auto found = std::ranges::find(gemModeData->targetGemTypes, type);
    if (found == gemModeData->targetGemTypes.end()) continue;
    const size_t i = static_cast<size_t>(found - gemModeData->targetGemTypes.begin());
    const int left = std::max(gemModeData->targetGemLeft[i] - 1, 0);
    gemModeData->targetGemLeft[i] = left;
    const Ref<Image> image = main.BlockImage({cell.x, cell.y});
    targets
        ->PlayGemMoving(type, ScreenPosOf(*image), static_cast<int>(i), left, false,
                        type.find("blue") == std::string::npos)
        .Forget();
  }
}

bool PanelGame::LevelWon() const {
  if (gemModeData) return std::ranges::all_of(gemModeData->targetGemLeft, [](int left) { return left <= 0; });
  return scoreModeData && gameData.normalScore >= scoreModeData->targetScore;
}

// The day's picture gains a cell, and the result says so.
void PanelGame::DealEnd() {
  gameData.isEnd = true;
  gameData.enableDrag = false;
  AttrGameGlobal& state = State();
  const int day = frame::Global::Its().IntFromPool(GlobalKeys::DaysFromCurrYear);
  if (day >= 1 && day <= static_cast<int>(state.completes->size())) ++state.completes[day - 1];
  if (gemModeData) {
    for (int need : gemModeData->targetGemNeed) state.gemCollectCount += need;
  }
  ConfigAndSaveForStartNew();
  Save();
  frame::MyAsync::Its()
      .StartThrottling("ToPanelAdventureOver", [this](CancellationSource cts) { return AdventureOverRoad(cts); })
      .Forget();
}

Task<> PanelGame::AdventureOverRoad(CancellationSource cts) {
  co_await MyAdManager::Its().ShowInterstitialAd(false);
  ToPanelAdventureOver();
}

void PanelGame::ToPanelAdventureOver() {
  frame::Global& global = frame::Global::Its();
  global.ToPool(GlobalKeys::ToGemModeOver, gemModeData.has_value());
  global.ToPool(GlobalKeys::GemModeData, gemModeData);
  global.ToPool(GlobalKeys::ScoreModeData, scoreModeData);
  global.ToPool(GlobalKeys::NormalScore, gameData.normalScore);
  frame::UiFrame::Push(std::string(UiGroups::PanelAdventureOver), true);
}

}  // namespace zembrel::older
