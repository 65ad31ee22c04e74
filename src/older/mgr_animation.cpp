/*
 * Orders cells against a path and moves their blocks along it over many frames. A walk takes the
 * first child of its cell, lifts it onto the board, hops to the cell of one path node after
 * another, and sets it down again at the node that matches. The walks share these steps and differ
 * in the motion of a hop, which HopBy picks. Path nodes are plain pointers read again after each
 * wait, so the list must outlive the walk. Moves end in two ways, by the stop token for waits and
 * by killing tweens for glides.
 */
#include "older/mgr_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/async/scheduler.h"
#include "engine/async/tween.h"
#include "engine/async/wait.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/core/log.h"
#include "engine/scene/object_tweens.h"
#include "frame/ui_tools.h"
#include "older/scope.h"
#include "shell/animation/tween_animations.h"

namespace zembrel::older {
namespace {

constexpr float kHopAmplitude = 0.15f;
constexpr float kHopSeconds = 0.1f;
constexpr float kBobSeconds = 0.3f;
constexpr float kBobHeight = 0.1f;
// Radians a second, so a full swing takes about 1.26 seconds. A small hop of 0.1 seconds covers
// half a radian, its offset rising from about 0.13 to 0.15.
constexpr float kBobPace = 5;
constexpr float kCurveSeconds = 0.15f;
constexpr float kLinearSeconds = 0.2f;
constexpr float kLinearLift = 0.1f;
constexpr float kHighHopAmplitude = 0.3f;
constexpr float kHighHopSeconds = 0.5f;
constexpr float kDropSeconds = 0.1f;
constexpr float kTestSeconds = 3;
constexpr int kTestWaitMs = 300;
// Has to agree with kFixedStep, since 1 / 50 is 0.02: BeizerTween takes its sample count from this
// one and its frame count from the other. Changed alone, the walk would stop short of the curve's
// end or wait there.
constexpr float kSamplesPerSecond = 50;
constexpr float kSampleTweenSeconds = 0.01f;
constexpr float kFixedStep = 0.02f;

float Now() { return static_cast<float>(Time::Seconds()); }

// Distance along the list from `current` to the first node that `matches`; the rest of the list when none does.
template <class Node, class Match>
int PathDistance(const Node* current, Match matches) {
  // Counts nodes passed before the match: on a path of four, a match at the third node gives 2 and
  // no match gives 4. A null path gives 0.
  int d = 0;
  for (const Node* node = current; node; node = node->next) {
    if (matches(*node)) return d;
    ++d;
  }
  return d;
}

// A glide from where it is, with an offset on y that follows the game time.
Task<> Glide(Ref<Object> block, Vec3 to, float seconds, Ease ease, std::function<float()> bob) {
  // The start is taken once, so the bob does not add up from frame to frame as it does in HopTo.
  // The offset is still there at t = 1, which is why a walk places the block exactly on arrival.
  const Vec3 from = block->WorldPosition();
  co_await TweenValue(block, 0.f, 1.f, seconds, [block, from, to, bob](float t) {
    block->SetWorldPosition(glm::mix(from, to, t) + Vec3(0, bob(), 0));
  }).SetEase(ease);
}

}  // namespace

std::string PositionText(Vec3 position) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", position.x, position.y, position.z);
}

void LiftOutOfCell(Object& block, const Object& cell) {
  // A cell without a parent keeps its block, as there is no board to lift it to. The walks call
  // this before each hop, and after the first the parent test makes it do nothing.
  if (block.Parent().Get() == &cell && cell.Parent()) block.SetParent(cell.Parent(), KeepPose::World);
}

void SetDownInCell(Object& block, const Ref<Object>& cell) {
  // The cell may have been destroyed while the block was moving; the block then stays under its
  // present parent.
  if (!cell || cell->IsDoomed()) return;
  if (block.Parent() != cell) block.SetParent(cell, KeepPose::World);
  // The walks and MovingBlock find a cell's block as Child(0), so it has to come first again.
  block.SetAsFirstSibling();
}

ZEMBREL_COMPONENT(Mgr_Animation);

void Mgr_Animation::Describe(Fields<Mgr_Animation>& f) { f.Add(FIELD(gridWidth)).Add(FIELD(gridHeight)); }

Mgr_Animation::Ordered Mgr_Animation::SortByDistanceToCurrentNode(const std::map<int, Entry>& entries,
                                                                  const LinkedListPath::Node* current) {
  Ordered ordered;
  int key = 0;
  for (const auto& [_, entry] : entries) {
    const int d = PathDistance(current, [&](const auto& node) { return node.x == entry.x && node.y == entry.y; });
    // The key is the place in the map's order, not the map's own key. Distances 1, 3, 3 come out
    // with the keys 1, 2, 0.
    ordered.push_back({key++, {entry.x, entry.y, d}});
  }
  std::ranges::stable_sort(ordered, std::greater{}, [](const auto& e) { return e.second.d; });
  return ordered;
}

Mgr_Animation::Ordered Mgr_Animation::SortByDistanceToCurrentNode(const std::map<int, Entry>& entries,
                                                                  const LinkedListPath::Node_Singl* current) {
  std::vector<Entry> triples;
  for (const auto& [_, entry] : entries) {
    triples.push_back({entry.x, entry.y, PathDistance(current, [&](const auto& node) { return node.y == entry.y; })});
  }
  // The later sort decides and, being stable, leaves this one's order among equal rows. (1,2),
  // (3,2), (0,5) becomes (0,5), (3,2), (1,2). Swapping the two lines would order by column first.
  std::ranges::stable_sort(triples, std::greater{}, &Entry::x);
  std::ranges::stable_sort(triples, std::greater{}, &Entry::y);
  Ordered ordered;
  for (size_t rank = 0; rank < triples.size(); ++rank) ordered.push_back({static_cast<int>(rank), triples[rank]});
  return ordered;
}

Vec3 Mgr_Animation::Bezier_n(const std::vector<Vec3>& points, float t) {
  if (points.empty()) return Vec3(0);
  std::vector<Vec3> p = points;
  t = std::clamp(t, 0.f, 1.f);
  // Each pass blends neighbours and leaves one point fewer, until p[0] is the result. Going up in
  // k lets p[k] be overwritten in place, since p[k + 1] still holds the value of the pass before.
  // For x = 0, 2, 4 at t = 0.5 the passes give 1, 3 and then 2.
  for (size_t j = 0; j + 1 < p.size(); ++j) {
    for (size_t k = 0; k + 1 < p.size() - j; ++k) p[k] = p[k] + (p[k + 1] - p[k]) * t;
  }
  return p[0];
}

std::vector<Vec3> Mgr_Animation::GetBeizerList_n(const std::vector<Vec3>& points, int n) {
  std::vector<Vec3> samples;
  // A list with one sample rather than none, because BeizerTween indexes the samples without
  // checking. It gets here with n = 0 when its time is under 0.02 seconds.
  if (n <= 0) return {Bezier_n(points, 0)};
  const float step = 1.f / static_cast<float>(n);
  // Both ends count: n = 4 gives t = 0, 0.25, 0.5, 0.75 and 1, five samples.
  for (float t = 0; t <= 1; t += step) samples.push_back(Bezier_n(points, t));
  return samples;
}

Task<> Mgr_Animation::BeizerTween(Ref<Object> target, std::vector<Vec3> points, float time, std::function<void()> done,
                                  bool isWorld) {
  const std::vector<Vec3> samples = GetBeizerList_n(points, static_cast<int>(time * kSamplesPerSecond));
  size_t index = 0;
  for (float counter = 0; counter < time;) {
    // Time advances by the fixed step and not by the frame's length, so a time of 1 takes about 50
    // frames, however long those last.
    counter += kFixedStep;
    const Vec3 to = samples[index];
    if (isWorld) {
      TweenWorldPosition(target, to, kSampleTweenSeconds);
    } else {
      TweenLocalPosition(target, to, kSampleTweenSeconds);
    }
    // Stays on the last sample if frames remain after the curve is used up.
    index = std::min(index + 1, samples.size() - 1);
    // This method is static and has no stop token, so it waits with the free function; Stop does
    // not end this wait.
    co_await zembrel::NextFrame();
  }
  if (done) done();
}

std::vector<float> Mgr_Animation::CalculateStartTimes(const std::vector<int>& distances, float speed) {
  std::vector<float> starts;
  float sum = 0;
  // Distances 2, 3, 1 at speed 0.1 start at 0, 0.2 and 0.5. The last distance delays nothing, as
  // no start follows it.
  for (size_t i = 0; i < distances.size(); ++i) {
    starts.push_back(sum);
    sum += static_cast<float>(distances[i]) * speed;
  }
  return starts;
}

Task<> Mgr_Animation::Delay(float seconds) const { return zembrel::Delay(seconds, stop.Token()); }

Task<> Mgr_Animation::DelayMs(int milliseconds) const { return zembrel::DelayMs(milliseconds, stop.Token()); }

Task<> Mgr_Animation::NextFrame() const { return zembrel::NextFrame(stop.Token()); }

// A block that a move left out of its cell stays where it stands until the board is painted again.
void Mgr_Animation::Stop() {
  // The token ends the waits of Delay and NextFrame. A glide waits on its tween instead, so the
  // tweens are killed as well: a lifted block is a child of the board, one still in its cell a
  // grandchild.
  stop.Restart();
  for (const Ref<Object>& child : GetObject().Children()) {
    KillTweens(child);
    for (const Ref<Object>& grandchild : child->Children()) KillTweens(grandchild);
  }
}

Ref<Object> Mgr_Animation::Cell(int col, int row) const { return GetObject().Find(fmt::format("{}-{}", col, row)); }

// Gives an empty Ref for a missing cell, a cell without children and a block without a sprite, so
// the caller needs one test.
Ref<Object> Mgr_Animation::MovingBlock(const Ref<Object>& cell) {
  if (!cell || cell->ChildCount() == 0) return {};
  const Ref<Object> block = cell->Child(0);
  return ShowsPicture(*block) ? block : Ref<Object>();
}

bool Mgr_Animation::ShowsPicture(const Object& piece) {
  const Ref<Image> image = piece.Get<Image>();
  return image && image->GetSprite();
}

// Each frame blends from where the block stands, so the bob of one frame carries into the next.
Task<> Mgr_Animation::HopTo(Ref<Object> block, Ref<Object> cell, Vec3 to, float amplitude, float seconds) {
  const float s = Now();
  while (Now() < s + seconds) {
    const float e = Now() - s;
    const float t = std::clamp(e / seconds, 0.f, 1.f);
    const Vec3 p = block->WorldPosition();
    // Covers the share t of the gap that is left, not of the whole way, so the block closes in
    // faster than a straight blend. z shrinks towards 0 whatever to.z is.
    block->SetWorldPosition({p.x + (to.x - p.x) * t,
                             p.y + (to.y - p.y) * t + amplitude * std::cos(kBobPace * (e - seconds)), p.z * (1 - t)});
    co_await NextFrame();
  }
  // The cosine is near 1 at the end, which leaves the block almost a full amplitude too high; this
  // puts it on the target. A cancelled wait throws out of the loop before this line, so a stopped
  // block stays where it was.
  block->SetWorldPosition(to);
}

Task<> Mgr_Animation::NewDoMoveWhenFindByCol_(int col, int row, const LinkedListPath::Node_Singl* current,
                                              float delay) {
  return WalkColumns(Hop::Small, col, row, current, delay);
}

Task<> Mgr_Animation::HopBy(Hop hop, Ref<Object> block, Ref<Object> cell, Vec3 to) {
  switch (hop) {
    case Hop::Small: co_return co_await HopTo(block, cell, to, kHopAmplitude, kHopSeconds);
    case Hop::Bob:
      block->SetLocalScale(1);
      co_return co_await Glide(block, to, kBobSeconds, Ease::OutQuad,
                               [] { return kBobHeight * std::sin(kBobPace * Now()); });
    case Hop::Curve: {
      const Vec3 from = block->WorldPosition();
      // Halfway across and one unit above the block's own cell, used for both control points, so
      // the hop is a symmetric arch when start and target are level. From x = 2 to x = 4 the
      // control is at x = 3.
      const Vec3 control{from.x + (to.x - from.x) / 2, cell->WorldPosition().y + 1, 0};
      co_return co_await shell::StartBezierTween(block, from, control, control, to, kCurveSeconds, Ease::Linear);
    }
    case Hop::Linear:
      co_return co_await Glide(block, to, kLinearSeconds, Ease::Linear,
                               [] { return std::cos(kBobPace * Now()) + kLinearLift; });
    case Hop::HighHop: {
      co_await HopTo(block, cell, to, kHighHopAmplitude, kHighHopSeconds);
      const float s = Now();
      while (Now() < s + kDropSeconds) {
        const float e = Now() - s;
        // Set from the target and not from the block, so nothing adds up: the offset runs from
        // +0.3 through 0 at half time to nearly -0.3, and the line after the loop removes it.
        block->SetWorldPosition(
            {to.x, to.y + kHighHopAmplitude * std::cos(e / kDropSeconds * std::numbers::pi_v<float>), to.z});
        co_await NextFrame();
      }
      block->SetWorldPosition(to);
    }
  }
}

Mgr_Animation::WalkLog Mgr_Animation::LogFor(Hop hop) {
  switch (hop) {
    // The other cases keep arrival at its default of true, but WalkColumns looks at it only when
    // whereTo is false.
    case Hop::Small: return {.arrival = false};
    case Hop::Bob: return {.atStart = true};
    case Hop::Curve: return {.whereTo = true};
    case Hop::Linear:
    case Hop::HighHop: return {.eachHop = true, .whereTo = true};
  }
  return {};
}

// The piece travels from column to column of its own row until it reaches its own.
Task<> Mgr_Animation::WalkColumns(Hop hop, int col, int row, const LinkedListPath::Node_Singl* current,
                                  std::optional<float> wait) {
  const Ref<Object> cell = Cell(col, row);
  if (!cell || cell->ChildCount() == 0) co_return;
  const WalkLog log = LogFor(hop);
  if (log.atStart) LogDebug("childName: {}", cell->Name());
  // Taken before the wait, so the walk moves the block that was there at the start, even if the
  // cell's children change in the meantime.
  const Ref<Object> piece = cell->Child(0);
  // A wait of 0 still goes through Delay; only a walk given no wait skips it.
  if (wait) co_await Delay(*wait);
  for (const LinkedListPath::Node_Singl* node = current; node; node = node->next) {
    // The node's y is a column here and the row stays fixed: y = 3 in row 2 is the cell "3-2".
    const Ref<Object> target = Cell(node->y, row);
    if (!target) co_return;
    const Vec3 to{target->WorldPosition().x, target->WorldPosition().y, 0};
    // Asked again at each node, since the sprite can change during a hop. Without one the walk
    // passes the node without waiting, and still places the block on arrival.
    if (ShowsPicture(*piece)) {
      LiftOutOfCell(*piece, *cell);
      co_await HopBy(hop, piece, cell, to);
    }
    if (log.eachHop) LogDebug("名字{}, 移动到了: {} current.y是: {}", cell->Name(), target->Name(), node->y);
    if (node->y == col) {
      if (log.whereTo) {
        LogDebug("{} 到达了目标位置，停止移动", cell->Name());
        LogDebug("名字{}, 移动到了: {} 位置({})是: {}", cell->Name(), target->Name(),
                 PositionText(target->WorldPosition()), PositionText(piece->WorldPosition()));
      } else if (log.arrival) {
        LogDebug("到达了目标位置，停止移动");
      }
      // Reparenting keeps the world pose, so the exact position is set afterwards. That clears
      // what is left of the hop's offset and gives back the cell's own z, which the hops had set
      // to 0.
      SetDownInCell(*piece, cell);
      piece->SetWorldPosition(target->WorldPosition());
      co_return;
    }
  }
}

// Here a node holds both column and row, so the path may cross rows, and arrival needs both to
// match.
Task<> Mgr_Animation::DoMoveWhenFind(int col, int row, const LinkedListPath::Node* current) {
  const Ref<Object> cell = Cell(col, row);
  if (!cell || cell->ChildCount() == 0) co_return;
  LogDebug("childName: {}", cell->Name());
  const Ref<Object> piece = cell->Child(0);
  for (const LinkedListPath::Node* node = current; node; node = node->next) {
    const Ref<Object> target = Cell(node->x, node->y);
    if (!target) co_return;
    if (ShowsPicture(*piece)) {
      LiftOutOfCell(*piece, *cell);
      co_await HopBy(Hop::Bob, piece, cell, {target->WorldPosition().x, target->WorldPosition().y, 0});
    }
    if (node->x == col && node->y == row) {
      LogDebug("到达了目标位置，停止移动");
      SetDownInCell(*piece, cell);
      piece->SetWorldPosition(target->WorldPosition());
      co_return;
    }
  }
}

Task<> Mgr_Animation::DoMoveWhenFind(int col, int row, const LinkedListPath::Node_Singl* current) {
  return WalkColumns(Hop::Bob, col, row, current);
}

Task<> Mgr_Animation::DoMoveWhenFindByCol(int col, int row, const LinkedListPath::Node_Singl* current) {
  return WalkColumns(Hop::Curve, col, row, current);
}

Task<> Mgr_Animation::NewDoMoveWhenFindByCol(int col, int row, const LinkedListPath::Node_Singl* current) {
  return WalkColumns(Hop::Linear, col, row, current);
}

Task<> Mgr_Animation::Test_NewDoMoveWhenFindByCol_(int col, int row, const LinkedListPath::Node_Singl* current) {
  return WalkColumns(Hop::HighHop, col, row, current);
}

// The path is not followed; its first node is read for the log alone, with -1 standing for a null
// path.
Task<> Mgr_Animation::Test(int col, int row, const LinkedListPath::Node_Singl* current) {
  const Ref<Object> cell = Cell(col, row);
  if (const Ref<Object> piece = MovingBlock(cell)) {
    piece->SetLocalScale(1);
    LiftOutOfCell(*piece, *cell);
    const Vec3 home{cell->WorldPosition().x, cell->WorldPosition().y, 0};
    co_await Glide(piece, home, kTestSeconds, Ease::OutQuad, [] { return kBobHeight * std::sin(kBobPace * Now()); });
    SetDownInCell(*piece, cell);
    LogDebug("名字{}, 移动到了: {} current.y是: {}", cell->Name(), cell->Name(), current ? current->y : -1);
  }
  // Runs without a block too, so the task waits this long even when there is nothing to move.
  co_await DelayMs(kTestWaitMs);
}

}  // namespace zembrel::older
