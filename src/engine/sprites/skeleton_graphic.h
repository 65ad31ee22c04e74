#pragma once

#include "engine/canvas/graphic.h"
#include "engine/sprites/skeleton_holder.h"

namespace zembrel {

// A skeleton drawn on a canvas, as a graphic whose object's pivot is the skeleton's origin.
//
// Fields: those of Graphic and SkeletonHolder.
class SkeletonGraphic : public Graphic, public SkeletonHolder {
 public:
  static void Describe(Fields<SkeletonGraphic>& f);

 private:
  void OnCreate() override;
  void OnUpdate() override;
  void BuildMesh(Mesh& mesh) override;
};

}  // namespace zembrel
