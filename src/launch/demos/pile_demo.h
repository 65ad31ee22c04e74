#pragma once

#include "engine/mesh/lighting.h"
#include "engine/scene/component.h"

namespace zembrel::launch {

// `--scene pile`: toys fall into a tray and settle into a pile, seen from
// above, one of them outlined.
//
// Fields: count (how many toys, 150), seed, trayWidth and trayDepth (inside, in
// world units).
class PileDemo : public Component {
 public:
  static void Describe(Fields<PileDemo>& f);

 private:
  void OnCreate() override;
  void OnDestroy() override;

  void BuildTray();
  void DropToys();

  int count = 150;
  int seed = 7;
  float trayWidth = 7;
  float trayDepth = 10;

  Ambient hostAmbient;
};

}  // namespace zembrel::launch
