/*
 * Loads the tutorial's steps, limits where their pieces may land, and plays the looping hint.
 * `Attach` has to come before a hint is played or stopped, as both work on the grid and tray it
 * stores. `PlayHint` runs the glide as a named task, which starts the tray's pulse on the same
 * cancellation source. Neither loop ends by itself, so `StopHint` cancels the task and then hides
 * what it left showing.
 */
#include "older/tutorial_guide.h"

#include <cmath>

#include "engine/canvas/particle_system.h"
#include "frame/my_async.h"
#include "frame/res_loader.h"
#include "frame/tree_search.h"
#include "frame/ui_tools.h"
#include "older/game_const.h"
#include "older/scope.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kTick = 0.02f;
constexpr float kFingerGlideSeconds = 2;
constexpr int kGlideAlign = 5;  // The ghost and the finger stand on the glide's point by their middles.
constexpr std::string_view kGuideName = "vfx-guide";
constexpr std::string_view kHintTask = "PlayTutorialFingerAnim";
constexpr float kPulseLow = 0.8f;
constexpr float kPulseHigh = 1.2f;
constexpr float kPulseSeconds = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(TutorialGuide);

void TutorialGuide::Describe(Fields<TutorialGuide>& f) {
  f.Base<frame::MyMono>();
  f.Add(FIELD(tutorialFinger));
}

std::optional<TutorialGuide::Step> TutorialGuide::Load(const LevelFolder& steps, int idx) {
  std::optional<LevelInfo> level =
      idx < steps.GetLevelsCount() ? steps.GetLevelInfoByName(steps.GetLevelNameByIdx(idx)) : std::nullopt;
  // An index past the end, a missing level, an empty `pawn` list and an unknown shape name all
  // lead to the same empty result.
  const Shape* piece = level && !level->pawn.empty() ? GetShapeByName(level->pawn.front()) : nullptr;
  if (!piece) return std::nullopt;
  // The level is moved out only now, after its first `pawn` name has been used for the lookup.
  return Step{std::move(*level), piece};
}

bool TutorialGuide::Allows(int idx, const puzzle::CellList& cells) {
  if (idx != 0 && idx != 1) return true;
  return std::ranges::all_of(cells, [idx](Cell cell) {
    // Step 0 takes x 3 to 5 in row 3, step 1 takes y 3 to 5 in column 2. `HintTarget` gives the
    // middle of each run, (4, 3) and (2, 4), so the two must be changed together.
    return idx == 0 ? cell.x >= 3 && cell.x <= 5 && cell.y == 3 : cell.x == 2 && cell.y >= 3 && cell.y <= 5;
  });
}

void TutorialGuide::Attach(const BlockGrid& dragGrid, Ref<Object> trayGrid, Ref<Image> trayCentre) {
  ghost = dragGrid;
  // The parameters hide the fields of the same names, hence `this->`.
  this->trayGrid = std::move(trayGrid);
  this->trayCentre = std::move(trayCentre);
}

// The light hangs on the tray grid's parent, so the pulse, which scales the grid, doesn't scale
// the light too. Without a parent the grid itself has to serve.
Ref<Object> TutorialGuide::TrayHandle() const { return trayGrid->Parent() ? trayGrid->Parent() : trayGrid; }

void TutorialGuide::PlayHint(BottomMatrixData piece, Ref<Image> target) {
  frame::MyAsync::Its()
      .StartDebouncing(
          std::string(kHintTask),
          [this, piece = std::move(piece), target = std::move(target)](CancellationSource cts) {
            // `Hint` takes the piece and target by value, so the coroutine keeps its own copies
            // while it loops.
            return Hint(piece, target, cts);
          },
          GetObject())
      .Forget();
}

void TutorialGuide::StopHint() {
  // Stopped before anything is hidden, so that no further round switches the ghost and finger on
  // again.
  frame::MyAsync::Its().Stop(std::string(kHintTask));
  tutorialFinger->GetObject().SetActive(false);
  ghost.parent->SetActive(false);
  // There may be no light to hide, if no hint has played or its prefab wasn't found.
  if (const Ref<Object> guide = frame::FindUnder(*TrayHandle(), kGuideName)) guide->SetActive(false);
}

// The light around the middle tray's touch area while the hint plays, made once and then kept, behind the piece.
void TutorialGuide::ShowGuideLight() {
  const Ref<Object> area = TrayHandle();
  Ref<Object> guide = frame::FindUnder(*area, kGuideName);
  if (!guide) {
    const frame::Prefab prefab = frame::ResLoader::Its().GetPrefab("AnimEffect", "BlockGuide");
    if (!prefab) return;
    guide = frame::ResLoader::CreateInstance(prefab, area);
    guide->SetName(std::string(kGuideName));
    guide->SetLocalPosition(Vec3(0));
    guide->SetSiblingIndex(0);
  }
  guide->SetActive(true);
  if (const Ref<ParticleSystem> particles = guide->GetInChildren<ParticleSystem>(Inactive::Include)) particles->Play();
}

// A ghost of the middle tray's piece glides with a finger to where it goes, while the tray pulses.
Task<> TutorialGuide::Hint(BottomMatrixData piece, Ref<Image> target, CancellationSource cts) {
  ShowGuideLight();
  // Not awaited, so the pulse runs beside the glide; sharing `cts` makes one stop end both.
  TrayPulse(cts).Forget();
  Object& ghostParent = *ghost.parent;
  for (;;) {
    ClearSpecifiedMatrix(ghost.cells);
    for (Cell cell : piece.shape) SetBlockForSpecifiedMatrix(ghost.cells, true, piece.blockType, cell);
    ghost.Refresh();
    ghostParent.SetActive(true);
    // Halves the alpha that each image has now, such as 1 to 0.5. It belongs after the redraw and
    // outside the tick loop, where repeated halving would fade the ghost away.
    for (const Ref<Image>& image : ghostParent.GetAllInChildren<Image>()) image->SetAlpha(image->GetColor().a / 2);
    tutorialFinger->GetObject().SetActive(true);
    // Both ends are read again each round, so a changed layout is followed from the next glide on.
    const Vec2 start = ScreenPosOf(*trayCentre);
    const Vec2 end = ScreenPosOf(*target);
    // Counted in whole ticks, so that the last one lands on the target.
    const int ticks = static_cast<int>(std::lround(kFingerGlideSeconds / kTick));
    for (int tick = 1; tick <= ticks; ++tick) {
      const float u = std::clamp(static_cast<float>(tick) / static_cast<float>(ticks), 0.f, 1.f);
      // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time half
      // of it, and the last tick all of it.
      const Vec2 point = start + (end - start) * (3 * u * u - 2 * u * u * u);
      frame::UiTools::Its().AlignUiToScreenPos(ghostParent, point, kGlideAlign);
      frame::UiTools::Its().AlignUiToScreenPos(tutorialFinger->GetObject(), point, kGlideAlign);
      // The loop's only wait, and so the place where a cancellation reaches it.
      co_await frame::MyAsync::Delay(kTick, cts.Token());
    }
  }
}

Task<> TutorialGuide::TrayPulse(CancellationSource cts) {
  const Ref<Object> tray = trayGrid;
  for (;;) {
    // Each leg begins at the scale where the other ends, 0.8 to 1.2 and back, so a beat lasts 0.6
    // seconds without a jump.
    co_await ui::ExpandOnce(tray, Vec3(1), kPulseLow, kPulseHigh, kPulseSeconds, cts);
    co_await ui::ExpandOnce(tray, Vec3(1), kPulseHigh, kPulseLow, kPulseSeconds, cts);
  }
}

}  // namespace zembrel::older
