/*
 * Signs in if nobody is, goes online, then awaits the bundle before instantiating the template out
 * of it.
 */
#include "launch/demos/skeletal_scene.h"

#include "engine/core/shared.h"
#include "engine/scene/templates.h"
#include "platform/bundles/bundle_library.h"
#include "platform/database.h"
#include "platform/sign_in.h"

namespace zembrel::launch {
namespace {

constexpr const char* kBundle = "pavlune";
constexpr const char* kCheck = "SkeletalSceneTest";

}  // namespace

ZEMBREL_COMPONENT(SkeletalScene);

Task<> SkeletalScene::Start() {
  if (!platform::CurrentUser()) co_await platform::SignInAnonymouslyAsync();
  platform::RealtimeClient().GoOnline();
  // Kept in a member, so the subscription is held for as long as this component holds it.
  bundle = co_await Shared<platform::BundleLibrary>().AcquireAsync(kBundle);
  Instantiate(kCheck, &GetObject(), kBundle);
}

}  // namespace zembrel::launch
