// A pile of 150 lit toys, one outlined, every one of them moving a little each frame as a settling pile does: the
// engine's own work on it (update, culling, sorting into draws) and the whole frame under the graphics driver.

#include <benchmark/benchmark.h>

#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/mesh/lighting.h"
#include "engine/mesh/mesh_producer.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/shapes.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"
#include "frame_timing.h"
#include "headless/headless_host.h"
#include "os/temp_folder.h"

namespace zembrel {
namespace {

constexpr int kToys = 150;
constexpr int kFrames = 120;
// As the renderer hands opaque meshes over in shares.
constexpr int kBareFlushEvery = 8000;
constexpr std::array kModels = {"duck", "block", "ball", "car", "donut", "top", "bear", "rocket"};

class Pile {
 public:
  Pile() {
    Random random(7);
    const Ref<Object> root = Object::Create("Pile");
    for (int i = 0; i < kToys; ++i) {
      const Ref<Object> toy = Object::Create("Toy", root);
      toy->SetLocalPosition({random.Range(-3.2f, 3.2f), random.Range(0.4f, 2.5f), random.Range(-4.6f, 4.6f)});
      toy->SetLocalRotation({random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f)});
      toy->Add<MeshRenderer>()->SetModel(kModels[static_cast<size_t>(i) % kModels.size()]);
      toys.push_back(toy);
    }
    toys.back()->Add<Outline>();
    // Seen from above, as the pile scene is.
    const Ref<Object> eye = Object::Create("Camera");
    eye->SetTag(std::string(Camera::kMainTag));
    eye->SetLocalPosition({0, 18, -4.8f});
    eye->SetLocalRotation({74, 0, 0});
    const Ref<Camera> camera = eye->Add<Camera>();
    camera->SetOrthographic(false);
    camera->SetFieldOfView(44);
    camera->SetClipPlanes(1, 60);
    camera->SetDepthTest(true);
    const Ref<Object> sun = Object::Create("Sun");
    sun->SetLocalRotation({58, -35, 0});
    sun->Add<Light>();
  }

  // What the engine does for one frame of a pile that still moves.
  const DrawList& EngineFrame() {
    for (size_t i = 0; i < toys.size(); ++i) {
      const Vec3 angles = toys[i]->LocalRotation();
      toys[i]->SetLocalRotation(angles + Vec3(0.3f, 0.5f * static_cast<float>(i % 3), 0));
    }
    host.Frames();
    return BuildFrame();
  }

  // Of the last frame: its draws, and the corners and triangles that they hand the graphics driver.
  std::array<double, 3> Drawn() const {
    std::array<double, 3> drawn{};
    for (const auto& list : Shared<MeshProducer>().LastLists(Camera::Main().Get())) {
      for (const MeshDraw& draw : list->opaque) {
        drawn[0] += 1;
        drawn[1] += static_cast<double>(draw.mesh->vertices.size());
        drawn[2] += static_cast<double>(draw.mesh->indices.size() / 3);
      }
    }
    return drawn;
  }

 private:
  os::TempFolder folder;
  headless::HeadlessHost host{{.dataFolder = folder.Path(), .seed = 1}, DateTime::Utc(2026, 3, 2).TimePoint()};
  std::vector<Ref<Object>> toys;
};

void PileFrame(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  Pile pile;
  OffscreenWindow window;
  window.Draw(pile.EngineFrame());
  const size_t sentBefore = window.MeshTrianglesSent();
  int frames = 0;
  TimeFrames(state, window, kFrames, kBareFlushEvery, [&](int) -> const DrawList& {
    ++frames;
    return pile.EngineFrame();
  });
  const auto [draws, corners, triangles] = pile.Drawn();
  state.counters["draws"] = draws;
  state.counters["corners"] = corners;
  state.counters["triangles"] = triangles;
  // Of those, what reaches the driver when the triangles that face away from the eye are left out.
  state.counters["sent"] = static_cast<double>(window.MeshTrianglesSent() - sentBefore) / frames;
}

BENCHMARK(PileFrame)->Name("Frame/Pile")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel
