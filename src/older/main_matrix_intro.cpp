/*
 * Opens a game by hiding or displacing the blocks already painted on the board and then bringing
 * them back, in a pattern found by draw or by name. A name is looked up among the shared intro
 * rows first, then in the local table; the shared motions reach the board through a stage adapter,
 * while the other local motions walk the cells themselves. A travelling block is lifted out of its
 * cell, tweened home and set down again, and the list of lifted blocks makes later passes skip it.
 * Many motions are started without being awaited, so a pattern can complete while blocks still
 * move. Stopping replaces the cancellation source, empties that list and kills the tweens left on
 * the board.
 */
#include "older/main_matrix_intro.h"

#include <utility>

#include <fmt/format.h>

#include "engine/async/tween.h"
#include "engine/async/wait.h"
#include "engine/canvas/input.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "older/panel_game.h"
#include "older/scope.h"
#include "services/roads/start_scene.h"
#include "shell/animation/cell_motions.h"
#include "shell/animation/intro_motions.h"
#include "shell/animation/tween_animations.h"

namespace zembrel::older {
namespace {

// The pause between hiding or displacing the blocks and the first of them coming back, for the
// patterns whose loops are written out here.
constexpr int kOpeningWaitMs = 500;
constexpr float kReturnSeconds = 0.2f;
constexpr float kTurnSeconds = 0.3f;
constexpr float kShrinkSeconds = 0.1f;
constexpr float kGrowScale = 1.1f;
constexpr float kGatherSeconds = 0.1f;
constexpr float kCurveSeconds = 0.25f;
constexpr int kLayerWaitMs = 170;
// Shorter than one block's growth, shrink and shake, 0.5 + 0.1 + 0.3 = 0.9 s, so the pattern
// completes while the blocks are still trembling.
constexpr int kGroupGrowWaitMs = 700;
constexpr float kGroupGrowSeconds = 0.5f;
constexpr Vec3 kShakeStrength{4, 4, 0};
constexpr float kShakeSeconds = 0.3f;
constexpr float kSideReturnSeconds = 0.2f;
constexpr int kSideCellWaitMs = 30;
constexpr float kRowCardGap = 0.3f;
constexpr int kNextRowWaitMs = 250;
constexpr float kPathSecondsPerStep = 0.3f;
constexpr float kBesideHead = 5;
constexpr int kPathEntryWaitMs = 30;
// One way only: 3 s down and 3 s back make the 6 s breath.
constexpr float kHeartbeatSeconds = 3;

void PlaySound(const std::string& name, float volume = -1, bool blockRepeat = false) {
  frame::AudioSystem::Its().PlaySound(name, volume, -1, blockRepeat, false);
}

// A cell's column and row, from the first and the last character of its name.
int ColumnOf(const Object& cell) { return cell.Name().empty() ? -1 : cell.Name().front() - '0'; }
// The cell "3-5" is column 3, row 5. One character is read for each, so this holds for indices 0
// to 9; an unnamed cell gives -1, which lies outside both halves of the board.
int RowOf(const Object& cell) { return cell.Name().empty() ? -1 : cell.Name().back() - '0'; }

}  // namespace

ZEMBREL_COMPONENT(MainMatrixIntro);

void MainMatrixIntro::Describe(Fields<MainMatrixIntro>& f) {
  f.Add(FIELD(gridSize)).Add(FIELD(middleColumn)).Add(FIELD(centerX)).Add(FIELD(centerY));
}

// Built once, on the first call, in the order of the intro rows. PatternFor relies on that order,
// so nothing may be sorted or filtered here.
const std::vector<MainMatrixIntro::Pattern>& MainMatrixIntro::Patterns() {
  static const std::vector<Pattern> patterns = [] {
    std::vector<Pattern> drawn;
    for (const shell::IntroRow& row : shell::IntroRows()) drawn.push_back({std::string(row.name), row.weight});
    return drawn;
  }();
  return patterns;
}

const std::string& MainMatrixIntro::PatternFor(int r) {
  // Only the upper end is clamped: a draw equal to kWeightTotal still falls in the last range.
  const shell::IntroRow& row = shell::IntroRowForDraw(std::min(r, kWeightTotal - 1));
  // The row's index is its distance from the start of the table, which needs `row` to refer into
  // that very table and not to a copy.
  return Patterns()[static_cast<size_t>(&row - shell::IntroRows().data())].name;
}

int MainMatrixIntro::HourSeed(std::int64_t unixMillis) { return shell::IntroHourSeed(unixMillis); }

// The hour's numbers are the intro's alone, also when it fails, unless the new game's own intro has drawn its pattern
// from them meanwhile, or a daily level has seeded the generator for its own deals.
Task<> MainMatrixIntro::BlockAnim() {
  return shell::DrawAndPlayIntro(shell::kOlderIntro.seed, [this](const shell::IntroRow& row) {
    // Noted before the motion starts, so LastPattern names the drawn pattern even when it is
    // stopped half way.
    lastPattern = row.name;
    return PlayRow(row);
  });
}

const std::vector<std::string>& MainMatrixIntro::Catalogue() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const shell::IntroRow& row : shell::IntroRows()) all.emplace_back(row.name);
    for (const Entry& entry : Table()) all.emplace_back(entry.name);
    return all;
  }();
  return names;
}

// The board as the table's motions see it: a block on its way home is out of its cell, and `Stop` ends them.
class MainMatrixIntro::Stage final : public shell::IntroStage {
 public:
  Stage(Ref<MainMatrixIntro> intro, bool logsLines) : intro(std::move(intro)), logsLines(logsLines) {}

  const Object& Board() const override { return intro->GetObject(); }
  // Null for a cell off the board, a cell without a sprite and a block on its way home, so a
  // shared motion passes all three by in the same way.
  Ref<Object> BlockAt(puzzle::Cell cell) const override {
    const Ref<Image> block = intro->FilledBlock(cell.x, cell.y);
    return block ? Ref<Object>(&block->GetObject()) : Ref<Object>();
  }
  std::vector<Ref<Object>> Blocks() const override {
    std::vector<Ref<Object>> blocks;
    for (const Ref<Image>& block : intro->FilledBlocks()) blocks.emplace_back(&block->GetObject());
    // Refreshes the count that FilledCount and PerBlockMs read, as SetItemPos and SetItemScale do
    // for the patterns that move or hide the blocks themselves.
    intro->i = static_cast<int>(blocks.size());
    return blocks;
  }
  // Asks for the cell and not its block, so an empty cell has a position too; nothing comes back
  // when the board has no child of that name.
  std::optional<Vec3> CellPosition(puzzle::Cell cell) const override {
    const Ref<Object> found = intro->GetObject().Find(fmt::format("{}-{}", cell.x, cell.y));
    return found ? std::optional(found->WorldPosition()) : std::nullopt;
  }
  Vec3 RestScale(puzzle::Cell) const override { return Vec3(1); }
  void Lift(puzzle::Cell, const Ref<Object>& block) override { intro->Lift(block->Get<Image>()); }
  void Land(puzzle::Cell, const Ref<Object>& block, const Tween& way) override {
    // Not awaited, so that the caller can go on to the next block while this one is still flying.
    intro->Land(block->Get<Image>(), way).Forget();
  }
  CancellationToken Stopping() const override { return intro->stop.Token(); }
  void Play(const shell::IntroSound& sound) const override {
    PlaySound(std::string(sound.clip), sound.volume, sound.spaced);
  }
  // The line's index, its row or its column, and whether it held no block.
  void LineFlown(const puzzle::CellList& line, bool empty) const override {
    if (!logsLines || line.empty()) return;
    // Two neighbours with the same y make a row. A line of one cell cannot tell and is logged by
    // its column.
    const bool isRow = line.size() > 1 && line[0].y == line[1].y;
    LogDebug("============{}======{}", isRow ? line[0].y : line[0].x, empty ? "True" : "False");
  }

 private:
  Ref<MainMatrixIntro> intro;
  bool logsLines;
};

std::shared_ptr<shell::IntroStage> MainMatrixIntro::OnStage(bool logsLines) {
  // A stage keeps nothing but its flag and the intro, so several can be in use at once, as when a
  // whole layer grows; they all share the intro's list of lifted blocks.
  return std::make_shared<Stage>(Ref(this), logsLines);
}

Task<> MainMatrixIntro::PlayRow(const shell::IntroRow& row) {
  return shell::PlayIntroRow(row, shell::kOlderIntro, OnStage(true));
}

// Unturned, once it is home.
Task<> MainMatrixIntro::Land(Ref<Image> block, Tween way) {
  // Taken before the wait, because Stop restarts the source: a token asked for afterwards would
  // belong to the next run and hide that this one was ended.
  const CancellationToken run = stop.Token();
  co_await way.KillOn(run);
  // Stop has by then put the block back and unturned it, and the next game may already have
  // painted it.
  if (run.IsCancelled()) co_return;
  block->GetObject().SetLocalRotation(Vec3(0));
  SetDown(block);
}

// The patterns that only a name plays, with their motions' parameters.
std::span<const MainMatrixIntro::Entry> MainMatrixIntro::Table() {
  using M = MainMatrixIntro;
  static constexpr Entry table[] = {
      {"Left_Group_Curve1",
       [](M& m) { return m.MoveGroup_Curve({-20, 0}, {0, 8, 1}, true, {0, 0, 0}, {0, 15, 0}, 125); }},
      {"Left_Group_Curve2",
       [](M& m) { return m.MoveGroup_Curve({-20, 0}, {7, -1, -1}, true, {0, 10, 0}, {0, -15, 0}, 125); }},
      {"Left_Group_Curve3",
       [](M& m) { return m.MoveGroup_Curve({-20, 0}, {7, -1, -1}, false, {0, -10, 0}, {0, 15, 0}, 125); }},
      {"Right_Group_1", [](M& m) { return m.MoveGroup({20, 0}, {0, 8, 1}, true, 80); }},
      {"Right_Group_2", [](M& m) { return m.MoveGroup({20, 0}, {0, 8, 1}, false, 80); }},
      {"Right_Group_Curve1",
       [](M& m) { return m.MoveGroup_Curve({20, 0}, {0, 8, 1}, true, {0, -10, 0}, {0, 15, 0}, 125); }},
      {"Right_Group_Curve2",
       [](M& m) { return m.MoveGroup_Curve({20, 0}, {7, -1, -1}, true, {20, 0, 0}, {0, -20, 0}, 125); }},
      {"Right_Group_Curve3",
       [](M& m) { return m.MoveGroup_Curve({20, 0}, {0, 8, 1}, false, {0, -10, 0}, {0, 15, 0}, 125); }},
      {"Top_Group_ByCol", [](M& m) { return m.MoveGroup({0, 30}, {0, 8, 1}, false, 80); }},
      {"Below_Group_ByRow", [](M& m) { return m.MoveGroup({0, -30}, {7, -1, -1}, true, 80); }},
      {"Below_Group_ByCol", [](M& m) { return m.MoveGroup({0, -30}, {7, -1, -1}, false, 80); }},
      {"Top_Single", [](M& m) { return m.MoveSingle({0, 30}, 0, 8, 1, false, true, 50); }},
      {"Below_Single", [](M& m) { return m.MoveSingle({0, -30}, 7, -1, -1, false, true, 50); }},
      {"Zoom_Single_ColByCol", [](M& m) { return m.Zoom_Single_LeftFirstThenRight(30); }},
      {"Zoom_Group_ByOutward", [](M& m) { return m.Zoom_Group_Outward(false, false); }},
      {"Zoom_Group_ByOutwardFlip", [](M& m) { return m.Zoom_Group_Outward(false, true); }},
      {"Zoom_Group_ByOutwardRotate", [](M& m) { return m.Zoom_Group_Outward(true, false); }},
      {"Both_Single_LeftAndRight", [](M& m) { return m.FlyInFromBothSides({0, 30}); }},
      {"Zoom_Group_AllWrapper", [](M& m) { return m.Zoom_Group_All(false, false); }},
      {"Zoom_Group_AllFlipWrapper", [](M& m) { return m.Zoom_Group_All(true, false); }},
      {"Zoom_Group_AllRotateWrapper", [](M& m) { return m.Zoom_Group_All(false, true); }},
  };
  return table;
}

// The name is taken by value since the coroutine can outlive the caller's string. A name present
// in both tables would play the shared row.
Task<> MainMatrixIntro::Play(std::string pattern) {
  if (const shell::IntroRow* row = shell::FindIntroRow(pattern)) co_return co_await PlayRow(*row);
  for (const Entry& entry : Table()) {
    if (pattern == entry.name) co_return co_await entry.play(*this);
  }
}

std::string MainMatrixIntro::GetRandomFunction() const {
  return Patterns()[static_cast<size_t>(GetUniqueRandomIndex(static_cast<int>(Patterns().size())))].name;
}

int MainMatrixIntro::GetUniqueRandomIndex(int max) const {
  Random& random = Shared<Random>();
  const int seed = HourSeed(frame::GetTimestampForNow());
  // The shared generator is borrowed for a single draw: within one hour the seed is the same, so
  // the same `max` gives the same index.
  random.Seed(seed);
  const int index = random.Range(0, max);
  LogDebug("{}=================={}", seed, index);
  // Without this the draws that follow would continue the hour's sequence and repeat for each game
  // begun in that hour.
  shell::ReseedAfterIntro(shell::kOlderIntro.seed);
  return index;
}

Task<> MainMatrixIntro::HeartbeatGradualChange(Ref<Image> imageComponent) {
  // The breath runs between the alpha the image has now and 0, so a half transparent image does
  // not rise to full.
  const float alpha = imageComponent->GetColor().a;
  co_await TweenValue(imageComponent, alpha, 0.f, kHeartbeatSeconds, [imageComponent](float a) {
    imageComponent->SetAlpha(a);
  }).SetLoops(kLoopForever, LoopType::Yoyo);
}

// The second argument is ignored by the walk.
Task<> MainMatrixIntro::Test() { co_await MoveAlongByCol(linkedListPath.path_Col_LeftToRight.Head(), 0); }

void MainMatrixIntro::OnUpdate() {
  if (!Shared<roads::StartScene>().useDebug || !Shared<Input>().WasKeyPressed("space")) return;
  const Ref<PanelGame> game = PanelGame::Its();
  if (!game) return;
  // The tables are read before the new game is set up, so that its setup can see them.
  game->ReloadRuleTables();
  PanelGame::ConfigAndSaveForStartNew();
  game->TryRefresh(true);
}

// Qualified because the plain name would find this member and not the engine's function. Going
// through the member ties the wait to `stop`; a pattern that called the engine directly would
// sleep on after Stop.
Task<> MainMatrixIntro::DelayMs(int milliseconds) const { return zembrel::DelayMs(milliseconds, stop.Token()); }

Task<> MainMatrixIntro::NextFrame() const { return zembrel::NextFrame(stop.Token()); }

void MainMatrixIntro::Stop() {
  // The stop reaches the pattern a frame later, and the new game draws its board before that.
  shell::ReleaseIntroDraw(shell::kOlderIntro.seed);
  // Waits holding the old token end here, and a token asked for from now on belongs to the next
  // run. That is why the motions keep the one they started with.
  stop.Restart();
  Mover().Stop();
  // The list is emptied before the blocks go back, so a motion that still reaches SetDown finds no
  // entry and leaves its block alone.
  for (const LiftedBlock& block : std::exchange(lifted, {})) {
    if (block.image) SetDownInCell(*block.image, block.cell);
  }
  // Blocks that grow, turn or shake stay in their cells and are not in the list, so their tweens
  // are found by walking the board. The lifted ones were put back first.
  for (const Ref<Object>& cell : GetObject().Children()) {
    KillTweens(cell);
    for (const Ref<Object>& image : cell->Children()) {
      KillTweens(image);
      image->SetLocalRotation(Vec3(0));
    }
  }
}

// A block on its way home counts as out of its cell, so every pass leaves it to finish its way.
Ref<Image> MainMatrixIntro::BlockIn(const Ref<Object>& cell) const {
  if (!cell || cell->ChildCount() == 0) return {};
  const Ref<Image> block = cell->Child(0)->Get<Image>();
  // An image without a sprite is what an empty cell looks like.
  if (!block || !block->GetSprite() ||
      std::ranges::find(lifted, Ref(&block->GetObject()), &LiftedBlock::image) != lifted.end()) {
    return {};
  }
  return block;
}

Ref<Image> MainMatrixIntro::FilledBlock(int x, int y) const {
  // Callers may ask for cells beyond the edge; they get null and no name such as "-1-0" is looked
  // up.
  if (x < 0 || y < 0 || x >= gridSize || y >= gridSize) return {};
  return BlockIn(GetObject().Find(fmt::format("{}-{}", x, y)));
}

std::vector<Ref<Image>> MainMatrixIntro::FilledBlocks() const {
  std::vector<Ref<Image>> blocks;
  for (const Ref<Object>& cell : GetObject().Children()) {
    if (const Ref<Image> block = BlockIn(cell)) blocks.push_back(block);
  }
  return blocks;
}

// The board places its cells itself, so none of them moves while a block is out of its own.
Ref<Object> MainMatrixIntro::Lift(const Ref<Image>& block) {
  Object& image = block->GetObject();
  // Read before the lift takes the image out of its parent. The cell is dereferenced below, so the
  // block must still be in one, which holds for blocks got through BlockIn.
  const Ref<Object> cell = image.Parent();
  lifted.push_back({&image, cell});
  LiftOutOfCell(image, *cell);
  return cell;
}

// A repaint may have put it back already.
void MainMatrixIntro::SetDown(const Ref<Image>& block) {
  Object& image = block->GetObject();
  const auto it = std::ranges::find(lifted, Ref(&image), &LiftedBlock::image);
  if (it == lifted.end()) return;
  // Copied out first, since the erase destroys the entry that holds it.
  const Ref<Object> cell = it->cell;
  lifted.erase(it);
  SetDownInCell(image, cell);
}

// The blocks stay children of their cells and their home positions are not stored, so the way back
// must be exactly the opposite of `offset`.
void MainMatrixIntro::SetItemPos(Vec2 offset) {
  i = 0;
  for (const Ref<Image>& block : FilledBlocks()) {
    block->GetObject().SetWorldPosition(block->GetObject().WorldPosition() + Vec3(offset, 0));
    ++i;
  }
}

// The left half moves by the offset, the right half by its mirror in y.
void MainMatrixIntro::SetItemPos_ByCol(Vec2 offset) {
  for (const Ref<Object>& cell : GetObject().Children()) {
    const Ref<Image> block = BlockIn(cell);
    if (!block) continue;
    const int c = ColumnOf(*cell);
    // With an offset of (0, 30) columns 0 to 3 go up by 30 and columns 4 to 7 down by 30; x is the
    // same for both halves. ProcessGridAsync undoes this with the same split, so the two must
    // change together.
    const Vec2 shift = c >= 0 && c <= 3 ? offset : c >= 4 && c < gridSize ? Vec2(offset.x, -offset.y) : Vec2(0);
    LogDebug("名字: {}, col: {}, offset: ({}, {})", cell->Name(), c, shift.x, shift.y);
    block->GetObject().SetWorldPosition(block->GetObject().WorldPosition() + Vec3(shift, 0));
  }
}

// Scale 0 hides the blocks where they stand, and the count taken here sets the pace of the growth
// through PerBlockMs.
void MainMatrixIntro::SetItemScale() {
  i = 0;
  for (const Ref<Image>& block : FilledBlocks()) {
    block->GetObject().SetLocalScale(0);
    ++i;
  }
}

shell::CellGroups MainMatrixIntro::Lines(LineRange range, bool isRow) const {
  shell::CellGroups lines;
  // The test is for inequality, so the step must land exactly on `end`: {7, -1, -1} gives 7 to 0,
  // while {0, 7, 2} would step past 7 and not stop there.
  for (int line = range.start; line != range.end; line += range.step) {
    puzzle::CellList cells;
    for (int k = 0; k < gridSize; ++k) cells.push_back(isRow ? puzzle::Cell{k, line} : puzzle::Cell{line, k});
    lines.push_back(std::move(cells));
  }
  return lines;
}

Task<> MainMatrixIntro::MoveGroup(Vec2 offset, LineRange lines, bool isRow, int waitingTime) {
  return shell::FlyIn(OnStage(true), offset, Lines(lines, isRow), waitingTime);
}

// Home along a curve whose two handles stand `p1` and `p2` off the straight way, at a third and two thirds of it.
Task<> MainMatrixIntro::MoveGroup_Curve(Vec2 offset, LineRange lines, bool isRow, Vec3 p1, Vec3 p2, int waitingTime) {
  return shell::FlyIn(
      OnStage(), offset, Lines(lines, isRow), waitingTime,
      [intro = Ref<MainMatrixIntro>(this), p1, p2](shell::IntroStage&, puzzle::Cell, const Ref<Object>& block,
                                                   Vec3 back) {
        // For a block 20 to the left, `back` is 20 to the right: the handles stand about 6.7 and
        // 13.3 along the way, each then pushed aside by its own vector. The last point is the cell
        // itself.
        const Vec3 s = block->WorldPosition();
        intro->CurveBlockHome(block->Get<Image>(), s, s + back / 3.f + p1, s + back * (2.f / 3) + p2, s + back)
            .Forget();
      });
}

Task<> MainMatrixIntro::CurveBlockHome(Ref<Image> block, Vec3 from, Vec3 c1, Vec3 c2, Vec3 to) {
  co_await shell::StartBezierTween(Ref<Object>(&block->GetObject()), from, c1, c2, to, kCurveSeconds, Ease::Linear);
  // Does nothing when Stop has already put the block back.
  SetDown(block);
}

Task<> MainMatrixIntro::MoveSingle(Vec2 offset, int rowStart, int rowEnd, int rowStep, bool isHorizontal, bool isRow,
                                   int waitingTime) {
  SetItemPos(offset);
  co_await DelayMs(kOpeningWaitMs);
  // The way back follows one axis, so the offset must lie on it: (0, 30) with `isHorizontal` false
  // returns by (0, -30), and an x part would remain.
  const Vec3 back = isHorizontal ? Vec3(-offset.x, 0, 0) : Vec3(0, -offset.y, 0);
  for (int line = rowStart; line != rowEnd; line += rowStep) {
    for (int k = 0; k < gridSize; ++k) {
      const Ref<Image> block = isRow ? FilledBlock(k, line) : FilledBlock(line, k);
      // An empty cell costs no time, so the length of the pattern follows the number of blocks: 20
      // blocks at 50 ms take about a second after the opening pause.
      if (!block) continue;
      Lift(block);
      PlaySound("BlockPopup");
      // The flight lasts 200 ms and the next block leaves after `waitingTime`, so at 50 ms about
      // four are in the air together.
      MoveBy(block, back, kReturnSeconds).Forget();
      co_await DelayMs(waitingTime);
    }
  }
}

Task<> MainMatrixIntro::MoveBy(Ref<Image> block, Vec3 offset, float seconds) {
  const Ref<Object> object(&block->GetObject());
  // The target is reckoned from where the block stands now, so it must not be in another position
  // tween when this begins.
  co_await TweenWorldPosition(object, object->WorldPosition() + offset, seconds);
  SetDown(block);
}

// The share of `totalTime` that each block counted by the last pass takes. A block that was still on its way home
// then was not counted, and takes the whole of it when there was none.
int MainMatrixIntro::PerBlockMs(float totalTime) const {
  // One second over 32 blocks is 31.25, cut to 31 ms. With a count of 0 the divisor is 1, which
  // gives the whole 1000 ms and avoids dividing by zero.
  return static_cast<int>(totalTime / static_cast<float>(std::max(i, 1)) * 1000);
}

Task<> MainMatrixIntro::ZoomRotateItemOnFind(int col, int row, float totalTime, bool isRotate, bool isFlip) {
  // Rotation wins when both flags are set.
  const shell::IntroSpin spin = isRotate ? shell::IntroSpin::Rotate
                                : isFlip ? shell::IntroSpin::Flip
                                         : shell::IntroSpin::None;
  // A spin stays silent, but one asked to flip as well sounds as a flip.
  if (isRotate && isFlip && FilledBlock(col, row)) PlaySound("FlipSound_1", -1, true);
  co_await shell::GrowOne(OnStage(), {col, row}, spin, PerBlockMs(totalTime));
}

// Column 4 and leftwards, then the columns right of it; each column from row 4 down, then from row 5 up.
Task<> MainMatrixIntro::Zoom_Single_LeftFirstThenRight(int) {
  SetItemScale();
  co_await DelayMs(kOpeningWaitMs);
  std::vector<int> columns;
  for (int x = centerX; x >= 0; --x) columns.push_back(x);
  for (int x = centerX + 1; x < gridSize; ++x) columns.push_back(x);
  for (int x : columns) {
    // Awaited, unlike in the layered pattern, so the cells come one after another.
    for (int y = centerY; y >= 0; --y) co_await ZoomRotateItemOnFind(x, y, 1.0f, false, false);
    for (int y = centerY + 1; y < gridSize; ++y) co_await ZoomRotateItemOnFind(x, y, 1.0f, false, false);
  }
}

// Square layers from the middle 2 by 2 outward, a whole layer at a time.
Task<> MainMatrixIntro::Zoom_Group_Outward(bool isRotate, bool isFlip) {
  SetItemScale();
  co_await DelayMs(kOpeningWaitMs);
  // Played once for the whole pattern, since the single blocks make no sound when they spin.
  if (isRotate) PlaySound("RotateSound_1");
  const int g = gridSize;
  // On a side of 8 the layers run 3, 2, 1, 0 and span 3 to 4, 2 to 5, 1 to 6 and 0 to 7.
  for (int layer = g / 2 - 1; layer >= 0; --layer) {
    const int low = layer;
    const int high = g - 1 - layer;
    std::vector<std::pair<int, int>> cells;
    // Four runs go once round the ring, up the left side, along the top, down the right and back
    // along the bottom. Their bounds leave out the corners already taken, so no block is started
    // twice: layer 3 gives (3,3), (3,4), (4,4), (4,3).
    for (int y = low; y <= high; ++y) cells.emplace_back(low, y);
    for (int x = low + 1; x <= high; ++x) cells.emplace_back(x, high);
    for (int y = high - 1; y >= low; --y) cells.emplace_back(high, y);
    for (int x = high - 1; x >= low + 1; --x) cells.emplace_back(x, low);
    // Not awaited, so the whole ring starts together; the wait below alone spaces the layers, four
    // of them in 680 ms.
    for (const auto& [x, y] : cells) ZoomRotateItemOnFind(x, y, 1.0f, isRotate, isFlip).Forget();
    co_await DelayMs(kLayerWaitMs);
  }
}

// Every block grows at once and trembles, in its cell.
Task<> MainMatrixIntro::Zoom_Group_All(bool isFlip, bool isRotate) {
  SetItemScale();
  co_await DelayMs(kOpeningWaitMs);
  PlaySound(isRotate ? "RotateSound_1" : "BubblePopup");
  for (const Ref<Image>& block : FilledBlocks()) GrowAndShake(block, isFlip, isRotate).Forget();
  co_await DelayMs(kGroupGrowWaitMs);
}

Task<> MainMatrixIntro::GrowAndShake(Ref<Image> block, bool isFlip, bool isRotate) {
  // Held from the start for the same reason as in Land: after Stop the source hands out another
  // run's token.
  const CancellationToken run = stop.Token();
  const Ref<Object> object(&block->GetObject());
  if (isFlip) {
    // The turn is not awaited and runs beside the growth, ending at 0.3 s of its 0.5 s.
    TweenRotation(object, Vec3(0, 360, 0), kTurnSeconds, Turn::Whole);
  } else if (isRotate) {
    TweenRotation(object, Vec3(0, 0, 720), kTurnSeconds, Turn::Whole);
  }
  co_await TweenScale(object, kGrowScale, kGroupGrowSeconds);
  // Without this check a stopped pattern could start a new tween on a block that the next game has
  // painted.
  if (run.IsCancelled()) co_return;
  co_await TweenScale(object, 1, kShrinkSeconds);
  if (run.IsCancelled()) co_return;
  co_await ShakePosition(object, Space::Local, kShakeStrength, kShakeSeconds);
  object->SetLocalRotation(Vec3(0));
}

// The left half jumps up and the right half down; two walks, one from each side, bring the blocks back.
Task<> MainMatrixIntro::FlyInFromBothSides(Vec2 offset) {
  SetItemPos_ByCol(offset);
  co_await DelayMs(kOpeningWaitMs);
  // Completes with the longer walk. The left one visits columns 0 to 4, 40 cells at 30 ms or 1.2
  // s; the right one visits columns 5 to 7, 24 cells or 0.72 s.
  co_await WhenAll(TraverseLeftSideAsync(offset), TraverseRightSideAsync(offset));
}

Task<> MainMatrixIntro::TraverseLeftSideAsync(Vec2 offset) {
  for (int row = 0; row < gridSize; ++row) {
    for (int col = 0; col <= middleColumn; ++col) co_await ProcessGridAsync(col, row, offset);
  }
}

Task<> MainMatrixIntro::TraverseRightSideAsync(Vec2 offset) {
  for (int row = 0; row < gridSize; ++row) {
    for (int col = middleColumn + 1; col < gridSize; ++col) co_await ProcessGridAsync(col, row, offset);
  }
}

Task<> MainMatrixIntro::ProcessGridAsync(int col, int row, Vec2 offset) {
  if (const Ref<Image> block = FilledBlock(col, row)) {
    // The opposite of the shift in SetItemPos_ByCol: for (0, 30) column 2 comes down by 30 and
    // column 5 up by 30. The column decides and not the walk, so column 4, visited by the left
    // walk, still returns as part of the right half.
    const Vec2 shift = col >= 0 && col <= 3         ? -offset
                       : col >= 4 && col < gridSize ? Vec2(-offset.x, offset.y)
                                                    : Vec2(0);
    Lift(block);
    MoveBy(block, Vec3(shift, 0), kSideReturnSeconds).Forget();
  }
  // Waited for empty cells too, which keeps both walks at a steady pace whatever the board holds.
  co_await DelayMs(kSideCellWaitMs);
}

// The filled cells as the board lists them, bottom row first.
std::map<int, Mgr_Animation::Entry> MainMatrixIntro::FilledEntries() const {
  std::map<int, Mgr_Animation::Entry> entries;
  for (const Ref<Object>& cell : GetObject().Children()) {
    if (!BlockIn(cell)) continue;
    LogDebug("物体名字: {}", cell->Name());
    // The size is read before the subscript adds the entry, so the keys run 0, 1, 2 without gaps.
    entries[static_cast<int>(entries.size())] = {ColumnOf(*cell), RowOf(*cell), 0};
  }
  return entries;
}

// Added to the board on first need, so Stop may call this even when no walk has run.
Mgr_Animation& MainMatrixIntro::Mover() {
  Ref<Mgr_Animation> mover = GetObject().Get<Mgr_Animation>();
  if (!mover) mover = GetObject().Add<Mgr_Animation>();
  return *mover;
}

// Each row's blocks hop in from the left, 0.3 s apart from the right; each row starts a quarter second after the one
// above it.
Task<> MainMatrixIntro::MoveAlongByCol(const LinkedListPath::Node_Singl* current, int) {
  co_await NextFrame();
  SetItemPos({-30, 0});
  co_await NextFrame();
  // The entries carry columns and rows read from the cells' names, so having displaced the blocks
  // does not change the order.
  const Mgr_Animation::Ordered order = Mgr_Animation::SortByDistanceToCurrentNode(FilledEntries(), current);
  // The first entry is read below, which an empty board does not have.
  if (order.empty()) co_return;
  int lastColumn = order.front().second.x;
  int lastRow = order.front().second.y;
  float delay = 0;
  LogDebug("有{}列", lastColumn);
  Mgr_Animation& mover = Mover();
  for (const auto& [_, entry] : order) {
    if (entry.x != lastColumn) {
      lastColumn = entry.x;
      if (entry.y == lastRow) {
        // The gap counts blocks and not cells: three blocks in a row start at 0, 0.3 and 0.6 s,
        // however many empty cells lie between them.
        delay += kRowCardGap;
      } else {
        lastRow = entry.y;
        // The delay starts afresh because the wait below already sets this row apart from the one
        // before.
        delay = 0;
        co_await DelayMs(kNextRowWaitMs);
        LogDebug("进入下一行, 行数: {}", lastRow);
      }
    }
    LogDebug("delay: {}", delay);
    // Not awaited: the delay is handed to the mover, so the blocks of a row are all started at
    // once and hold themselves back.
    mover.NewDoMoveWhenFindByCol_(entry.x, entry.y, current, delay).Forget();
    LogDebug("item: {}", entry.x);
  }
}

int MainMatrixIntro::PathTimeFor(int distance) {
  // 7 steps are 2.1 s and give 2; 9 steps are 2.7 s and give 3.
  return static_cast<int>(std::nearbyint(static_cast<float>(distance) * kPathSecondsPerStep));
}

Task<> MainMatrixIntro::MoveAlongPath(const LinkedListPath::Node* head, int requiredTime) {
  SetItemScale();
  co_await NextFrame();
  // A null head and a head that names no cell of this board end the same way, after the blocks
  // have been hidden.
  const Ref<Object> start = head ? GetObject().Find(fmt::format("{}-{}", head->x, head->y)) : Ref<Object>();
  if (!start) co_return;
  const Vec3 beside = start->WorldPosition() + Vec3(-kBesideHead, 0, 0);
  std::map<int, Mgr_Animation::Entry> entries = FilledEntries();
  for (const Ref<Image>& block : FilledBlocks()) {
    // The gathering point keeps the x and y beside the head cell but sets z to 0.
    TweenWorldPosition(Ref<Object>(&block->GetObject()), Vec3(Vec2(beside), 0), kGatherSeconds);
  }
  co_await NextFrame();
  const Mgr_Animation::Ordered order = Mgr_Animation::SortByDistanceToCurrentNode(entries, head);
  if (order.empty()) co_return;
  requiredTime = PathTimeFor(order.front().second.d);
  LogDebug("第一个物品所需要的时间: {}, 距离: {}", requiredTime,
           static_cast<float>(order.front().second.d) * kPathSecondsPerStep);
  // One wait for each block in the order, so 20 blocks hold the task for about 600 ms.
  for (size_t n = 0; n < order.size(); ++n) co_await DelayMs(kPathEntryWaitMs);
}

}  // namespace zembrel::older
