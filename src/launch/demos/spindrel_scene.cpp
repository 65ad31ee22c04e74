/*
 * Prepares what the tower game expects from a host, then instantiates its start-up template. The
 * steps run strictly in turn: progress service, sign-in, connection, texts, bundle. The dictionary
 * is installed before the game exists, so its first texts can already be looked up.
 */
#include "launch/demos/spindrel_scene.h"

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/device.h"
#include "engine/scene/templates.h"
#include "platform/bundles/bundle_library.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "services/localization/localization.h"
#include "social/game/progress.h"

namespace zembrel::launch {
namespace {

constexpr const char* kBundle = "spindrel";
constexpr const char* kStartUp = "SpindrelGameMgr";
constexpr const char* kFallbackLanguage = "EN";

}  // namespace

ZEMBREL_COMPONENT(SpindrelScene);

void SpindrelScene::Describe(Fields<SpindrelScene>& f) { f.Add(FIELD(dictionary)); }

Task<> SpindrelScene::Start() {
  // The game's levels go through the one owner of progress, which the host's start-up would otherwise register.
  if (!FindShared<social::IProgress>()) Provide<social::IProgress>(std::make_shared<social::CloudProgress>());
  if (!platform::CurrentUser()) co_await platform::SignInAnonymouslyAsync();
  platform::RealtimeClient().GoOnline();
  // C++ forbids co_await inside a catch block, so this flag carries the failure out to the
  // fallback load below.
  bool loaded = false;
  try {
    co_await dictionary->LoadAsync(ToUpper(Shared<Device>().Language()));
    loaded = true;
  } catch (const std::exception& error) {
    LogWarning("{}; the tower game speaks {}", error.what(), kFallbackLanguage);
  }
  // A failure here is not caught: it ends Start before the game is created.
  if (!loaded) co_await dictionary->LoadAsync(kFallbackLanguage);
  services::Localization::Instance().SetDictionary(dictionary);
  bundle = co_await Shared<platform::BundleLibrary>().AcquireAsync(kBundle);
  Instantiate(kStartUp, &GetObject(), kBundle);
}

}  // namespace zembrel::launch
