#include "launch/demos/skeletal_scene.h"

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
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
ZEMBREL_COMPONENT(InspectorButtons);

Task<> SkeletalScene::Start() {
  if (!platform::CurrentUser()) co_await platform::SignInAnonymouslyAsync();
  platform::RealtimeClient().GoOnline();
  bundle = co_await Shared<platform::BundleLibrary>().AcquireAsync(kBundle);
  Instantiate(kCheck, &GetObject(), kBundle);
}

void InspectorButtons::Describe(Fields<InspectorButtons>& f) { f.Add(FIELD(target)).Add(FIELD(prototype)); }

void InspectorButtons::OnCreate() {
  if (!target || !prototype) return;
  for (const MethodInfo& method : target->Type().methods) {
    if (!method.button) continue;
    const Ref<Object> control = prototype->Clone(&GetObject());
    control->SetName(method.button->Name());
    if (const Ref<Text> label = control->GetInChildren<Text>(Inactive::Include)) label->SetText(method.button->Name());
    const Ref<Button> button = control->Get<Button>();
    if (button)
      button->onClick.Subscribe(this, [this, name = method.name] {
        if (target) target->Invoke(name);
      });
    control->SetActive(true);
  }
}

}  // namespace zembrel::launch
