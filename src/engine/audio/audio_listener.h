#pragma once

#include "engine/scene/component.h"

namespace zembrel {

// The world's ear, usually on its camera. While none has been created, every sound is heard; once one has, sound is
// heard only while some listener is enabled on an active object. A closed ear mutes without stopping: what plays goes
// on unheard and is heard again, where it has got to, when a listener opens. The listener volume applies on top.
class AudioListener : public Component {
 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace zembrel
