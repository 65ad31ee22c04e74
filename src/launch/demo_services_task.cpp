#include "engine/core/shared.h"
#include "engine/scene/world.h"
#include "launch/service_data_locator_helper.h"
#include "services/assets/asset_bundle_manager.h"
#include "shell/localization/localization_manager.h"
#include "social/ui/core/container.h"
#include "social/ui/demo/demo_shell.h"

namespace zembrel::launch {
namespace {

// Gives the social demo what its screens need of the game's services: the registry, the assets and the texts.
class DemoServicesTask : public social::DemoLoadingPanel::ITask {
 public:
  Task<> RunAsync(std::function<void(float)>, CancellationToken) override {
    World::Current().FindComponent<ServiceDataLocatorHelper>()->RegisterServiceAndData();
    Provide(social::Container::Instance());
    co_await Provided<services::AssetBundleManager>().InitAsync();
    co_await World::Current().FindComponent<shell::LocalizationManagerProxy>()->InitAsync();
  }
};

ZEMBREL_CLASS(social::DemoLoadingPanel::ITask, DemoServicesTask);

}  // namespace
}  // namespace zembrel::launch
