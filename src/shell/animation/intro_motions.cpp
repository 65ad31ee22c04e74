#include "shell/animation/intro_motions.h"

#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "engine/async/wait.h"
#include "engine/canvas/camera.h"
#include "engine/core/errors.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/render/viewport.h"
#include "engine/scene/object_tweens.h"
#include "shell/animation/cell_motions.h"

namespace zembrel::shell {
namespace {

using puzzle::Cell;
using puzzle::CellList;

using Stage = std::shared_ptr<IntroStage>;

// The intros begun in the run, counted from 1.
struct IntroRuns {
  int begun = 0;
  // The intro whose draw the generator still follows, until it is seeded from the clock again; 0 for none.
  int holding = 0;
  // The generator's count of seeds after that draw: a level seeded since (a daily level, whose deals follow its seed)
  // holds the generator instead.
  std::uint64_t seedsAtDraw = 0;
};

constexpr int kHoldMs = 500;

constexpr OvershootTiming kFly{.share = 0.07f, .flySeconds = 0.2f, .settleSeconds = 0.3f};

constexpr ZoomTiming kZoom{.peak = 1.1f, .growSeconds = 0.3f, .settleSeconds = 0.1f};
constexpr Vec3 kFlipTurn = {0, 360, 0};
constexpr Vec3 kRotateTurn = {0, 0, 720};
constexpr float kRowPauseShare = 1.0f / 16;
constexpr float kSidePauseShare = 1.0f / 64;

struct Whirl {
  std::string_view clip;
  float seconds;  // how long a rotating grow by rings' sides takes when the build leaves it to the sound
  bool second;
};
constexpr std::array kWhirls = {Whirl{"RotateSound_1", 0.6f, false}, Whirl{"RotateSound_2", 0.4f, true}};

constexpr float kGatherSeconds = 0.1f;
constexpr float kDealSeconds = 0.2f;
constexpr Vec2 kDeckAboveCenter = {0, 15};
constexpr int kBeforeTopDealMs = 100;
constexpr std::array kTopDealSounds = {"NewCardMove_1", "NewCardMove_2", "NewCardMove_3", "LaserShot"};
constexpr std::array kCenterDealSounds = {"NewCardMove_1", "NewCardMove_2", "NewCardMove_3"};

// As a position reads in the log.
std::string PositionText(Vec3 position) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", position.x, position.y, position.z);
}

Task<> Hold(const IntroStage& stage, int milliseconds) { return DelayMs(milliseconds, stage.Stopping()); }

// A way from the side made longer by the margin that a screen wider than the interface has at its sides, so that the
// blocks wait beyond the window's edge on a landscape window as they do on a phone.
Vec2 OnThisScreen(Vec2 offset, const Object& board) {
  const float margin = InterfaceArea(ScreenSize()).min.x;
  if (offset.x == 0 || margin <= 0) return offset;
  const auto worldAt = [&board](Vec2 screenPoint) {
    return board.LocalToWorld(Vec3(ScreenToLocal(board, screenPoint), 0));
  };
  const Vec2 middle = ScreenPosition(board);
  offset.x += std::copysign(glm::distance(worldAt(middle), worldAt(middle + Vec2(margin, 0))), offset.x);
  return offset;
}

// The blocks of a fly-in that have not left yet, and how far they stand from their cells.
struct Waiting {
  Vec2 offset;  // as the pattern gives it
  Vec2 shown;   // on this window
  CellGroups lines;
  size_t next = 0;  // the first line still waiting

  // A window that has turned to another shape has other margins: the blocks still waiting move with its edge.
  void Follow(const IntroStage& stage) {
    const Vec2 now = OnThisScreen(offset, stage.Board());
    if (now == shown) return;
    for (size_t line = next; line < lines.size(); ++line) {
      for (Cell cell : lines[line]) {
        if (const Ref<Object> block = stage.BlockAt(cell)) {
          block->SetWorldPosition(block->WorldPosition() + Vec3(now - shown, 0));
        }
      }
    }
    shown = now;
  }
};

// Each frame until cancelled. A board rebuilt meanwhile ends it.
Task<> FollowTheWindow(std::shared_ptr<IntroStage> stage, std::shared_ptr<Waiting> waiting, CancellationToken token) {
  while (true) {
    co_await NextFrame(token);
    waiting->Follow(*stage);
  }
}

// Shrinks every block to nothing and says how many there were.
int HideAll(const IntroStage& stage) {
  const std::vector<Ref<Object>> blocks = stage.Blocks();
  for (const Ref<Object>& block : blocks) block->SetLocalScale(0);
  return static_cast<int>(blocks.size());
}

// Each block's share of `totalTime`, the whole of it when there is none.
int PausePerBlockMs(int blocks, float totalTime) {
  return static_cast<int>(totalTime / static_cast<float>(std::max(blocks, 1)) * 1000);
}

void ZoomHome(IntroStage& stage, Cell cell, const Ref<Object>& block, IntroSpin spin) {
  stage.Lift(cell, block);
  const Vec3 turn = spin == IntroSpin::None ? Vec3(0) : spin == IntroSpin::Flip ? kFlipTurn : kRotateTurn;
  stage.Land(cell, block, ZoomBack(block, stage.RestScale(cell), turn, kZoom));
}

void RotateLineHome(IntroStage& stage, const CellList& line) {
  for (Cell cell : line) {
    if (const Ref<Object> block = stage.BlockAt(cell)) ZoomHome(stage, cell, block, IntroSpin::Rotate);
  }
}

const Whirl& PlayWhirl(const IntroStage& stage, const IntroBuild& build) {
  const Whirl& whirl = Shared<Random>().Pick(kWhirls);
  stage.Play({.clip = whirl.clip, .volume = whirl.second ? build.secondWhirlVolume : -1});
  return whirl;
}

// From wherever it is to its cell, at full size.
void DealHome(IntroStage& stage, Cell cell, const Ref<Object>& block) {
  block->SetLocalScale(stage.RestScale(cell));
  stage.Lift(cell, block);
  stage.Land(cell, block, TweenWorldPosition(block, *stage.CellPosition(cell), kDealSeconds));
}

Task<> Deal(Stage stage, Vec2 deck, CellList cells, std::string_view sound, int pauseMs) {
  for (const Ref<Object>& block : stage->Blocks()) TweenWorldPosition(block, Vec3(deck, 0), kGatherSeconds);
  for (Cell cell : cells) {
    const Ref<Object> block = stage->BlockAt(cell);
    if (!block) continue;
    DealHome(*stage, cell, block);
    stage->Play({.clip = sound});
    co_await Hold(*stage, pauseMs);
  }
}

// Grows the blocks back over about `totalTime` seconds: one by one, or a rotating one a line at a time as `build`
// says.
Task<> Grow(Stage stage, IntroOrder order, IntroSpin spin, float totalTime, IntroBuild build) {
  const bool rings = order == IntroOrder::RingsOutward;
  const CellGroups lines = LinesOf(order, build.ringsClose);
  const int count = HideAll(*stage);
  co_await Hold(*stage, kHoldMs);
  if (spin == IntroSpin::Rotate && build.turn == IntroTurn::LineByLine) {
    if (!rings) {
      for (const CellList& row : lines) {
        RotateLineHome(*stage, row);
        co_await Delay(totalTime * kRowPauseShare, stage->Stopping());
      }
      co_return;
    }
    const Whirl& whirl = PlayWhirl(*stage, build);
    const float seconds = totalTime > 0 ? totalTime : whirl.seconds;
    int sidesStarted = 0;
    for (const CellList& side : lines) {
      RotateLineHome(*stage, side);
      // A ring's last side starts together with the next ring's first.
      if (++sidesStarted % kSidesPerRing != 0) co_await Delay(seconds * kSidePauseShare, stage->Stopping());
    }
    co_return;
  }

  if (spin == IntroSpin::Rotate) PlayWhirl(*stage, build);
  for (Cell cell : OneByOne(lines)) co_await GrowOne(stage, cell, spin, PausePerBlockMs(count, totalTime));
  if (const int tail = rings ? build.ringGrowTailMs : build.rowGrowTailMs; tail > 0) co_await Hold(*stage, tail);
}

// Deals the blocks like cards from above the centre, a row at a time.
Task<> DealFromAbove(Stage stage, IntroOrder order, float totalTime) {
  const int count = HideAll(*stage);
  co_await NextFrame(stage->Stopping());
  const std::optional<Vec3> centre = stage->CellPosition(kCenterCell);
  if (!centre) co_return;
  const Vec2 deck = Vec2(*centre) + kDeckAboveCenter;
  LogDebug("centerPos: {}", PositionText(*centre));
  LogDebug("start: {}", PositionText(Vec3(deck, centre->z)));
  co_await Hold(*stage, kBeforeTopDealMs);
  co_await Deal(stage, deck, OneByOne(LinesOf(order)), Shared<Random>().Pick(kTopDealSounds),
                PausePerBlockMs(count, totalTime));
}

// Deals the blocks like cards from the centre, ring by ring.
Task<> DealFromCentre(Stage stage, IntroBuild build) {
  HideAll(*stage);
  const std::optional<Vec3> centre = stage->CellPosition(kCenterCell);
  if (!centre) co_return;
  LogDebug("centerPos: {}", PositionText(*centre));
  co_await Hold(*stage, build.centreDealWaitMs);
  co_await Deal(stage, Vec2(*centre), OneByOne(RingSides(build.ringsClose)), Shared<Random>().Pick(kCenterDealSounds),
                build.centreDealPauseMs);
}

}  // namespace

Task<> FlyIn(Stage stage, Vec2 offset, CellGroups lines, int pauseMs, IntroFlight flight) {
  if (!flight) {
    flight = [](IntroStage& on, Cell cell, const Ref<Object>& block, Vec3 way) {
      on.Land(cell, block, MoveBackPast(block, way, kFly));
    };
  }
  const auto waiting = std::make_shared<Waiting>(Waiting{offset, OnThisScreen(offset, stage->Board()), lines});
  for (const Ref<Object>& block : stage->Blocks()) {
    block->SetWorldPosition(block->WorldPosition() + Vec3(waiting->shown, 0));
  }
  const CancellationSource flown = CancellationSource::Linked(stage->Stopping());
  const Finally landed([flown] { flown.Cancel(); });
  FollowTheWindow(stage, waiting, flown.Token()).Forget();
  co_await Hold(*stage, kHoldMs);
  for (const CellList& line : lines) {
    waiting->Follow(*stage);
    ++waiting->next;
    bool any = false;
    for (Cell cell : line) {
      const Ref<Object> block = stage->BlockAt(cell);
      if (!block) continue;
      any = true;
      stage->Lift(cell, block);
      flight(*stage, cell, block, Vec3(-waiting->shown, 0));
    }
    if (!any) {
      stage->LineFlown(line, true);
      continue;
    }
    stage->Play({.clip = "BlockPopup"});
    co_await Hold(*stage, pauseMs);
    stage->LineFlown(line, false);
  }
}

Task<> GrowOne(Stage stage, Cell cell, IntroSpin spin, int pauseMs) {
  const Ref<Object> block = stage->BlockAt(cell);
  if (!block) co_return;
  if (spin != IntroSpin::Rotate)
    stage->Play({.clip = spin == IntroSpin::Flip ? "FlipSound_1" : "BubblePopup", .spaced = true});
  ZoomHome(*stage, cell, block, spin);
  co_await Hold(*stage, pauseMs);
}

// Seeds the generator from the clock again when intro `run` still holds it to the numbers that it drew from. A newer
// intro that has drawn meanwhile holds it instead, and keeps it; so does a level that has seeded it since.
void ReseedAfter(int run, IntroSeed seed) {
  IntroRuns& runs = Shared<IntroRuns>();
  if (run == 0 || runs.holding != run) return;
  runs.holding = 0;
  if (Shared<Random>().Seeds() == runs.seedsAtDraw) ReseedAfterIntro(seed);
}

Task<> DrawAndPlayIntro(IntroSeed seed, std::function<Task<>(const IntroRow&)> play) {
  IntroRuns& runs = Shared<IntroRuns>();
  const int run = ++runs.begun;
  const IntroRow& row = DrawIntroRow(seed);
  runs.holding = run;
  runs.seedsAtDraw = Shared<Random>().Seeds();
  std::exception_ptr failure;
  try {
    co_await play(row);
  } catch (...) {
    failure = std::current_exception();
  }
  ReseedAfter(run, seed);
  if (failure) std::rethrow_exception(failure);
}

void ReleaseIntroDraw(IntroSeed seed) { ReseedAfter(Shared<IntroRuns>().holding, seed); }

Task<> PlayIntroRow(const IntroRow& row, const IntroBuild& build, std::shared_ptr<IntroStage> stage) {
  switch (row.motion) {
    case IntroMotion::FlyIn: return FlyIn(std::move(stage), row.offset, LinesOf(row.order), build.linePauseMs);
    case IntroMotion::Grow: {
      const float seconds = row.order != IntroOrder::RingsOutward ? build.rowGrowSeconds
                            : row.spin == IntroSpin::Rotate       ? build.rotatingRingGrowSeconds
                                                                  : build.ringGrowSeconds;
      return Grow(std::move(stage), row.order, row.spin, seconds, build);
    }
    case IntroMotion::DealFromAbove: return DealFromAbove(std::move(stage), row.order, build.topDealSeconds);
    case IntroMotion::DealFromCentre: return DealFromCentre(std::move(stage), build);
  }
  throw InvalidArgument(fmt::format("The intro {} has no motion", row.name));
}

}  // namespace zembrel::shell
