/*
 * Lends the host's global settings to a game and puts them back afterwards. The optional saved is
 * both the record of the host's values and the sign that a visit holds them: Take fills it,
 * GiveBack empties it, and HideCamera acts only in between.
 */
#include "services/minigames/host_takeover.h"

#include "engine/async/scheduler.h"
#include "engine/audio/mixer.h"
#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/application.h"
#include "engine/scene/world.h"

namespace zembrel::services {

void HostTakeover::Take(const HostWants& wants) {
  // A second Take would record the game's own values as the host's, and GiveBack would then
  // restore those.
  if (saved) return;
  saved = Saved{.ambient = Shared<RenderSettings>().GetAmbient(),
                .multiTouch = Shared<Input>().IsMultiTouchEnabled(),
                .frameRate = Shared<Application>().targetFrameRate,
                .timeScale = Time::Scale(),
                .listenerVolume = Shared<Mixer>().ListenerVolume(),
                // Taken before the game builds anything: its own camera carries the same tag.
                .camera = World::Current().FindByTag("MainCamera")};
  if (wants.ambient) Shared<RenderSettings>().SetAmbient(*wants.ambient);
  if (wants.multiTouch) Shared<Input>().SetMultiTouchEnabled(*wants.multiTouch);
  if (wants.frameRate) Shared<Application>().targetFrameRate = *wants.frameRate;
}

void HostTakeover::HideCamera() {
  if (!saved) return;
  if (saved->camera) {
    saved->camera->SetActive(false);
  } else {
    LogWarning("The host has no camera tagged MainCamera to hide");
  }
}

void HostTakeover::GiveBack() {
  if (!saved) return;
  // Emptied before anything is restored, so a further call finds nothing held.
  const Saved was = *std::exchange(saved, std::nullopt);
  if (was.camera) was.camera->SetActive(true);
  // The search includes inactive objects, so the host's volumes are found even while their object
  // is switched off.
  if (const Ref<IHostVolumes> volumes = World::Current().FindComponent<IHostVolumes>(Inactive::Include)) {
    volumes->FollowSettings();
  }
  Shared<Mixer>().SetListenerVolume(was.listenerVolume);
  Time::SetScale(was.timeScale);
  Shared<Application>().targetFrameRate = was.frameRate;
  Shared<Input>().SetMultiTouchEnabled(was.multiTouch);
  Shared<RenderSettings>().SetAmbient(was.ambient);
}

}  // namespace zembrel::services
