// One frame's update, layout and batching on a crowded canvas. Nothing here needs a graphics context.
#include "engine/view/pass.h"

#include <benchmark/benchmark.h>

#include "engine/assets/assets.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/particle_system.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

constexpr int kRows = 50;
constexpr int kImagesPerRow = 20;
constexpr int kLabelsPerRow = 2;
constexpr int kTweens = 200;
constexpr int kParticles = 500;
constexpr Vec2 kCell{36, 36};

// The same scene serves both benchmarks: Measure alone times a still canvas, and Animate called
// before it adds the motion. The warm-up in Measure then covers the tweens and particles too.
class CrowdedCanvas {
 public:
  CrowdedCanvas() {
    for (int y = 0; y < kRows; ++y) AddRow(y);
  }

  void Animate() {
    for (int i = 0; i < kTweens; ++i) {
      // Spreads the tweens evenly over the canvas: with 1000 images and 200 tweens, i = 0, 1, 2
      // picks images 0, 5, 10. Odd i scales its image and even i fades it, half of each.
      const Ref<Image> image = images[i * images.size() / kTweens];
      const Tween tween = i % 2 ? TweenScale(image->GetObject(), 1.5f, 0.4f) : TweenAlpha(image, 0.2f, 0.4f);
      // Endless, because a tween of 0.4 s would otherwise be over within the 1.5 s warm-up and
      // leave nothing to measure.
      tween.SetLoops(kLoopForever, LoopType::Yoyo);
    }
    const Ref<ParticleSystem> sparks = Object::Create("Sparks", canvas)->Add<ParticleSystem>();
    sparks->SetSprite(GetSprite("sparkle"));
    sparks->loop = true;
    sparks->rate = kParticles;
    sparks->speed = {200, 500};
    sparks->spin = {-180, 180};
  }

  void Measure(benchmark::State& state) {
    // Long enough for the glyphs to be made and the particles to reach their number.
    for (int i = 0; i < 90; ++i) RunFrame();
    for (auto _ : state) RunFrame();
    // The counters come from draw lists built again after the loop, outside the timing, and
    // describe the last frame only.
    state.counters["drawCalls"] = static_cast<double>(BuildFrame().Batches().size());
    state.counters["quads"] = BuildFrame().QuadCount();
  }

 private:
  void AddRow(int y) {
    const Ref<Object> row = Object::Create("Row", canvas);
    row->SetSize({kScreenWidth, kCell.y});
    // Rows are placed around the middle of the canvas: y = 0 lies at -900 and y = 49 at 864.
    row->SetAnchoredPosition({0, (y - kRows / 2) * kCell.y});
    row->Add<RowLayout>();
    for (int x = 0; x < kImagesPerRow; ++x) {
      const Ref<Object> cell = Object::Create("Image", row);
      cell->SetSize(kCell);
      images.push_back(cell->Add<Image>());
      images.back()->SetSprite(x == 0 ? "panel_small" : x == 1 ? "avatar_1" : "red");
    }
    for (int x = 0; x < kLabelsPerRow; ++x) {
      const Ref<Text> label = Object::Create("Label", row)->Add<Text>();
      label->GetObject().SetSize({170, kCell.y});
      // The text differs by row, from "Score 0" to "Score 1813", so the labels do not all share
      // one string; the two in a row are alike.
      label->SetText(fmt::format("Score {}", y * 37));
      label->SetEffects({.outline = 3, .shadow = {0, -3}});
    }
  }

  void RunFrame() {
    // Game time moves by exactly a sixtieth of a second however long the frame took, so the work
    // does not depend on the machine's speed. The clock goes first so that the tick sees the new
    // time, and the draw list is built from what the tick left.
    clock.Advance(1.0 / 60);
    world.Tick();
    benchmark::DoNotOptimize(BuildFrame().QuadCount());
  }

  // The order of these members matters: the world is built on the clock, and the canvas is created
  // once the world exists. Destruction runs the other way, so the references go before the world
  // and the world before its clock.
  VirtualClock clock;
  World world{clock};
  Ref<Object> canvas = Canvas::Create()->GetObject();
  std::vector<Ref<Image>> images;
};

// The temporary canvas lives until Measure returns.
void Idle(benchmark::State& state) { CrowdedCanvas().Measure(state); }

void Busy(benchmark::State& state) {
  CrowdedCanvas canvas;
  canvas.Animate();
  canvas.Measure(state);
}

BENCHMARK(Idle)->Name("Frame/Idle")->Unit(benchmark::kMicrosecond);
BENCHMARK(Busy)->Name("Frame/Busy")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zembrel
