#pragma once

#include "engine/scene/component.h"

namespace zembrel::launch {

// The layer of a demonstration's buttons, which a flat camera of their own draws over a scene seen in perspective.
inline constexpr int kDemoButtonsLayer = 5;

// The way out of a demonstration scene, on the canvas of its Leave button. It puts that canvas and all below it on
// `kDemoButtonsLayer`; `Leave` (bound to the button) ends the scene that the canvas is part of and starts the game,
// as a start without `--scene` would.
class DemoExit : public Component {
 public:
  static void Describe(Fields<DemoExit>& f);

  void Leave();

 private:
  void OnCreate() override;
};

}  // namespace zembrel::launch
