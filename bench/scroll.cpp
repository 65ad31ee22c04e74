// One frame's update, layout and batching while a recycled board is flung. Its length should not matter.
#include <benchmark/benchmark.h>

#include "engine/canvas/canvas.h"
#include "engine/canvas/input.h"
#include "engine/scene/templates.h"
#include "engine/view/pass.h"
#include "headless/headless_host.h"
#include "os/temp_folder.h"
#include "social/ui/leaderboards/recycled/op_leaderboard.h"

namespace zembrel::social {
namespace {

// Both boards are flung up and down over the same distance, which the shorter one just has.
constexpr int kFramesPerFling = 90;
// The finger moves 5 times by 150, so a fling drags it 750 units, from y 960 to 1710 or to 210.
constexpr int kDragFrames = 5;
constexpr float kDragPerFrame = 150;
constexpr Vec2 kMiddle{540, 960};

std::vector<UserDataCache> MakePlayers(int count) {
  std::vector<UserDataCache> players(count);
  for (int i = 0; i < count; ++i) {
    players[i].id = std::to_string(i);
    players[i].name = fmt::format("Player {:04}", i);
    players[i].avatar = fmt::format("avatar_{}", i % 28);
    players[i].clanData.name = fmt::format("Night Owls {}", i % 12);
    players[i].clanData.icon = fmt::format("emblem_{}", i % 12);
    // Falls by one per player, down to 90000 for the last of 10,000, so the values stay distinct
    // and in descending order.
    players[i].orderBy = 99999 - i;
  }
  return players;
}

// Plays one frame of a repeating 90-frame gesture: press at step 0, move at steps 1 to 5, release
// at step 5 after its move, then no input up to step 89. `frame` must rise by one per call, or a
// press or release could be skipped.
void Fling(int frame) {
  Input& input = Shared<Input>();
  const int step = frame % kFramesPerFling;
  // Frames 0 to 89 give 1, frames 90 to 179 give -1.
  const float direction = frame / kFramesPerFling % 2 == 0 ? 1 : -1;
  const Vec2 finger = kMiddle + Vec2(0, direction * kDragPerFrame * static_cast<float>(step));
  if (step == 0) input.PointerDown(kMouse, finger);
  if (step > 0 && step <= kDragFrames) input.PointerMove(kMouse, finger);
  if (step == kDragFrames) input.PointerUp(kMouse, finger);
}

void Scroll(benchmark::State& state) {
  const os::TempFolder folder;
  headless::HeadlessHost host({.dataFolder = folder.Path(), .seed = 1}, TimePoint());
  Instantiate("Container");
  const Ref<Object> board = Instantiate("PlayerBoard", Canvas::Create()->GetObject());
  board->Get<OpUserLeaderboard>()->SetEnabled(false);
  const auto view = board->Get<RecycledOpUserLeaderboardView>();
  const int count = static_cast<int>(state.range(0));
  view->SetHighlightIndex(count - 1);
  view->RefreshLeaderboard(MakePlayers(count));
  // Starting at the middle row, 50 of 100 or 5000 of 10,000, leaves room to fling either way.
  view->ScrollTo(count / 2, 0.5f);

  int frame = 0;
  double travelled = 0;
  const auto runFrame = [&] {
    Fling(frame++);
    host.Frames(1);
    travelled += std::abs(view->Velocity().y);
    benchmark::DoNotOptimize(BuildFrame().QuadCount());
  };
  // Until the glyphs have been made.
  while (frame < 2 * kFramesPerFling) runFrame();
  for (auto _ : state) runFrame();
  // Both the sum and `frame` include the warm-up frames, so this is the mean speed over them all.
  state.counters["unitsPerSecond"] = travelled / frame;
}

BENCHMARK(Scroll)->Name("Frame/Scroll")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zembrel::social
