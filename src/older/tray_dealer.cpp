/*
 * Deals pieces into the saved game's `trays` and draws them from there, so the saved game holds
 * the state and the tray views only mirror it. A deal writes each tray, lets its piece arrive, and
 * then tests whether anything still fits; if nothing does, `isEnd` is set at once and the ending
 * follows after a short wait. Work that resumes after such a wait compares the serial it was given
 * with the screen's present one, because another game may have begun meanwhile.
 */
#include "older/tray_dealer.h"

#include "engine/async/wait.h"
#include "frame/my_async.h"
#include "frame/tree_search.h"
#include "older/game_ending.h"
#include "older/goal_count.h"
#include "older/my_ad_manager.h"
#include "older/panel_game.h"
#include "older/piece_generator.h"
#include "older/scope.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kTick = 0.02f;
constexpr float kDealAfterLastTray = 0.2f;
constexpr float kTrayGrowFrom = 0.2f;
constexpr float kTrayGrowSeconds = 0.2f;
constexpr float kAppearLead = 0.2f;
constexpr float kAppearSeconds = 0.5f;
constexpr int kAdventureDealScore = 100;
constexpr int kAdventureExtraSearch = 4;
constexpr float kDeadAfterDealWait = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(TrayDealer);

void TrayDealer::Describe(Fields<TrayDealer>& f) { f.Add(FIELD(screen)); }

void TrayDealer::RefreshBottomShapes(std::optional<int> useScore) {
  SavedGame& game = screen->Game();
  const RuleTables& tables = screen->Tables();
  Random& random = Shared<Random>();
  const PieceGenerator generator{tables, random, screen->ShuffleRandom(), Shared<roads::StartScene>().useDebug};
  if (game.classicData) {
    // Without `useScore`, a classic deal is weighted by the player's normal score together with
    // the revives left.
    const int score = useScore.value_or(ClassicDealScore(game.gameData.normalScore, game.gameData.leftReviveTimes));
    const std::vector<const Shape*> pieces = generator.UseClassic(game.gameData, game.board, score, 0);
    for (int i = 0; i < kTraySlots; ++i) {
      game.trays[i] = {.shape = *pieces.at(i), .blockType = GetRandomBlockType(false, random)};
      SetBottomMatrix(i, true);
    }
  } else if (game.gemModeData || game.scoreModeData) {
    // Gem and score levels pass a fixed 100 unless the caller gives a score, and ask for 4 where
    // classic passes 0.
    const std::vector<const Shape*> pieces =
        generator.UseClassic(game.gameData, game.board, useScore.value_or(kAdventureDealScore), kAdventureExtraSearch);
    // Null in a score level, and then `wanted` stays empty and the loop below deals plain coloured
    // pieces.
    const PawnGemRow* chances = game.gemModeData ? tables.GemChancesFor(GemsLeft(*game.gemModeData)) : nullptr;
    const std::vector<std::string> wanted = chances ? WantedGems(*game.gemModeData) : std::vector<std::string>{};
    for (int i = 0; i < kTraySlots; ++i) {
      // The gem chance belongs to the slot: tray 0 uses `GemProb[0]`, tray 1 `GemProb[1]`, and so
      // on.
      game.trays[i] = chances
                          ? DealGemTray(*pieces.at(i), chances->GemProb[i], wanted, random)
                          : BottomMatrixData{.shape = *pieces.at(i), .blockType = GetRandomBlockType(false, random)};
      // A tray that comes back already used is only redrawn, which empties its view, and gets no
      // arrival animation.
      if (game.trays[i].used) {
        ShowTray(i);
      } else {
        SetBottomMatrix(i, true);
      }
    }
  }
  // Tested once all the trays are written, since the pieces are judged together. `isEnd` is set
  // before the wait starts, so `DealOrRestoreTrays` already sees it and leaves dragging off.
  if (CheckDead(game.trays, game.board)) {
    game.gameData.isEnd = true;
    DeadAfterDeal(screen->Serial()).Forget();
  }
}

void TrayDealer::DealOrRestoreTrays(int serial, bool isContinue) {
  SetTraysActive(true);
  SavedGame& game = screen->Game();
  // A game can be taken up again after its last piece was placed but before the next deal; with
  // all trays used there is nothing to restore, so it gets a new deal.
  if (!isContinue || std::ranges::all_of(game.trays, &BottomMatrixData::used)) {
    RefreshBottomShapes();
  } else {
    LoadBottomShapes();
    if (CheckDead(game.trays, game.board)) {
      game.gameData.isEnd = true;
      DeadAfterDeal(serial).Forget();
    }
  }
  // Must stay after both branches, as either can set `isEnd`.
  if (!game.gameData.isEnd) game.gameData.enableDrag = true;
}

void TrayDealer::RestoreTrays() {
  SetTraysActive(true);
  LoadBottomShapes();
}

Task<> TrayDealer::DeadAfterDeal(int serial) {
  co_await frame::MyAsync::Delay(kDeadAfterDealWait);
  // A game started during the wait has another serial, and must not be ended for the deal of the
  // one before.
  if (serial == screen->Serial()) screen->Ending().DealDead();
}

Task<> TrayDealer::DealAfterLastTray(int serial) {
  co_await frame::MyAsync::Delay(kDealAfterLastTray);
  const Ref<PanelGame> at = screen;
  // The wait also ends when the screen is gone, the game is replaced or the game is over, so it
  // can't hang on a drag that will not be enabled again.
  co_await WaitUntil([&] { return !at || serial != at->Serial() || at->Data().enableDrag || at->Data().isEnd; });
  // The wait has several ways to end, so each is sorted out here. A tray with an unplaced piece
  // also cancels the deal, which keeps pieces dealt in the meantime from being overwritten.
  if (!at || serial != at->Serial() || at->Data().isEnd || !std::ranges::all_of(at->Trays(), &BottomMatrixData::used)) {
    co_return;
  }
  RefreshBottomShapes();
}

void TrayDealer::LoadBottomShapes() {
  const SavedGame& game = screen->Game();
  for (int i = 0; i < kTraySlots; ++i) {
    if (game.trays[i].used) {
      ShowTray(i);
    } else {
      SetBottomMatrix(i, true);
    }
  }
}

void TrayDealer::SetBottomMatrix(int idx, bool animExpand) {
  // At its own size, whatever a tutorial hint's pulse left it at.
  screen->TrayGrids().at(idx)->SetLocalScale(1);
  // The cells are filled before the animation starts, because the animation only hides, shows and
  // scales what is already drawn.
  ShowTray(idx);
  frame::MyAsync::Its()
      .StartRepeatable(
          "AnimBottomMatrix",
          [this, idx, animExpand](CancellationSource cts) { return AnimBottomMatrix(idx, animExpand, cts); })
      .Forget();
}

// The piece shows a frame later, growing out of its tray; outside the first two tutorial steps a light plays where it
// lands, and outside the tutorial the banner is asked for.
Task<> TrayDealer::AnimBottomMatrix(int idx, bool animExpand, CancellationSource cts) {
  const Ref<Object> grid = screen->TrayGrids().at(idx);
  const Ref<Object> handle = screen->TrayHandle(idx);
  grid->SetActive(false);
  co_await frame::MyAsync::Delay(kTick, cts.Token());
  grid->SetActive(true);
  if (animExpand) ui::ExpandOnce(handle, kTrayGrowFrom, 1, kTrayGrowSeconds, cts);
  const int step = screen->TutorialIdx();
  if (step == 0 || step == 1) co_return;
  // At the tray's middle, where its grid rests.
  const Ref<Object> appear = frame::GetAnimEffectUnder(*handle, "BlockAppear");
  // Switched off first, so that an effect left active by an earlier arrival gets a fresh
  // activation after the lead. A missing effect costs only the light: the waits and the banner
  // request stay the same.
  if (appear) {
    appear->SetLocalPosition(Vec3(0));
    appear->SetActive(false);
  }
  co_await frame::MyAsync::Delay(kAppearLead, cts.Token());
  if (appear) appear->SetActive(true);
  co_await frame::MyAsync::Delay(kAppearSeconds, cts.Token());
  if (screen->TutorialIdx() == kNoTutorial) MyAdManager::Its().ShowBannerAd(kBannerAtBottom).Forget();
}

void TrayDealer::ShowTray(int idx) {
  std::vector<BlockGrid>& views = screen->TrayViews();
  // A tray without a view is skipped, and its data stays as it is.
  if (idx >= static_cast<int>(views.size())) return;
  BlockGrid& grid = views[idx];
  const BottomMatrixData& tray = screen->Game().trays[idx];
  ClearSpecifiedMatrix(grid.cells);
  if (!tray.used) {
    for (Cell cell : tray.shape) SetBlockForSpecifiedMatrix(grid.cells, true, tray.blockType, cell);
    // Painted after the piece, so the gem takes over the one cell at `gemPos`.
    if (!tray.gemType.empty()) SetBlockForSpecifiedMatrix(grid.cells, true, tray.gemType, tray.gemPos);
  }
  grid.Refresh();
  // The piece's own centre, the mean of its cells, and not its 5 by 5 grid's, sits in the middle of the tray.
  Vec2 sum(0);
  for (Cell cell : tray.shape) sum += Vec2(grid.View(cell)->GetObject().AnchoredPosition());
  const std::size_t count = tray.shape.size();
  // Moves the grid back by the mean: cells at (0, 0) and (100, 0) sum to (100, 0), which puts the
  // grid at (-50, 0). An empty shape gets zero instead of a division by zero.
  grid.parent->SetAnchoredPosition(count == 0 ? Vec2(0) : -sum / static_cast<float>(count));
}

void TrayDealer::ShowTrays() {
  for (int i = 0; i < kTraySlots; ++i) ShowTray(i);
}

void TrayDealer::SetTraysActive(bool active) {
  for (const Ref<Object>& tray : screen->TrayGrids()) tray->SetActive(active);
}

}  // namespace zembrel::older
