#pragma once

#include "engine/assets/sprite.h"
#include "engine/canvas/graphic.h"

namespace zembrel {

// Shows nothing, but has the renderer read an atlas along with this object's first frame. Otherwise a page is read when
// it is first drawn, which stalls an animation that starts with it.
//
// Fields: atlas (the name of its folder under assets/art).
class AtlasPreload : public Graphic {
 public:
  static void Describe(Fields<AtlasPreload>& f) { f.Add("atlas", &AtlasPreload::atlas); }
  AtlasPreload() { SetRaycastTarget(false); }

 private:
  void BuildMesh(Mesh& mesh) override;

  std::string atlas;
  std::vector<Sprite> onePerPage;
};

}  // namespace zembrel
