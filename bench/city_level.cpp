// A full city level on the map camera, panned and zoomed every frame, while 30 picked items fly along their curves to
// a row of slots, gather in threes and burst, and are picked again: the engine's own work on it (update, tweens,
// sorting and batching into draws) and the whole frame under the graphics driver.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/date_time.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/host/data_folder.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"
#include "engine/sprites/world_sprite.h"
#include "engine/view/pass.h"
#include "frame_timing.h"
#include "headless/headless_host.h"
#include "minigames/pavlune/bezier.h"
#include "minigames/pavlune/level_objects.h"
#include "os/temp_folder.h"
#include "platform/bundles/bundle_library.h"

namespace zembrel {
namespace {

constexpr int kFrames = 240;
constexpr int kFlyingItems = 30;
constexpr float kFlightSeconds = 0.35f;
constexpr std::string_view kLevelBundle = "pavlune_level_030";
constexpr std::string_view kLevelTemplate = "pavlune_level_030.PavluneLevel030";

class CityLevel {
 public:
  CityLevel() {
    // The bundles as a download leaves them in the data folder.
    std::filesystem::create_directories(folder.Path() / "Bundles");
    for (const std::string_view bundle : {std::string_view("pavlune"), kLevelBundle}) {
      std::filesystem::copy(AssetFolder() / "bundles" / bundle, folder.Path() / "Bundles" / bundle,
                            std::filesystem::copy_options::recursive);
      handles.push_back(Shared<platform::BundleLibrary>().Acquire(std::string(bundle)));
    }
    level = Instantiate(kLevelTemplate);
    const Ref<Object> eye = Object::Create("MapCamera");
    eye->SetLocalPosition({100, 0, -50});
    camera = eye->Add<Camera>();
    camera->SetOrthographicSize(30);
    camera->SetClipPlanes(0.1f, 200);
    for (const auto& item : level->GetAllInChildren<pavlune::Item_MorvaneEditor>()) {
      if (item->GetItemType() != pavlune::ItemType::GroupItem) items.push_back(item->GetObject());
    }
    for (int i = 0; i < kFlyingItems; ++i) Fly(i);
  }

  // What the engine does for one frame: the camera pans and breathes, and the items fly.
  const DrawList& EngineFrame(int frame) {
    const float t = static_cast<float>(frame) / 60;
    camera->GetObject().SetLocalPosition({100 + 12 * std::sin(t * 0.7f), 10 * std::sin(t * 0.45f), -50});
    camera->SetOrthographicSize(20 + 8 * std::sin(t * 0.9f));
    host.Frames();
    return BuildFrame();
  }

  int Items() const { return static_cast<int>(items.size()); }

 private:
  // Item n takes off from its place on the map, flies to its slot, meets two others there and bursts; then the next
  // item in line takes its place.
  void Fly(int n) {
    const Ref<Object> item = items[static_cast<size_t>(next++) % items.size()];
    const Vec3 from = item->WorldPosition();
    const Vec3 slot(92 + (n % 7) * 2.5f, -20, from.z);
    const Vec3 lift(from.x + (slot.x - from.x) / 3, from.y + 3, from.z);
    const Vec3 high(from.x + 2 * (slot.x - from.x) / 3, from.y + 6, from.z);
    Flight(item, from, lift, high, slot, n).Forget();
  }

  Task<> Flight(Ref<Object> item, Vec3 from, Vec3 lift, Vec3 high, Vec3 slot, int n) {
    co_await pavlune::GamePlay::BezierTween::StartBezierTween(item, from, lift, high, slot, kFlightSeconds,
                                                              Ease::Linear);
    co_await TweenScale(item, item->LocalScale() * 1.3f, 0.17f);
    co_await TweenScale(item, item->LocalScale() / 1.3f, 0.1f);
    item->SetWorldPosition(from);
    Fly(n);
  }

  os::TempFolder folder;
  headless::HeadlessHost host{{.dataFolder = folder.Path(), .seed = 1}, DateTime::Utc(2026, 3, 2).TimePoint()};
  std::vector<platform::BundleHandle> handles;
  Ref<Object> level;
  Ref<Camera> camera;
  std::vector<Ref<Object>> items;
  int next = 0;
};

void CityLevelFrame(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CityLevel city;
  OffscreenWindow window;
  window.Draw(city.EngineFrame(0));
  TimeFrames(state, window, kFrames, 0, [&](int frame) -> const DrawList& { return city.EngineFrame(frame); });
  state.counters["items"] = city.Items();
}

BENCHMARK(CityLevelFrame)->Name("Pavlune/Level")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel
