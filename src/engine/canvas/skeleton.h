#pragma once

#include "engine/canvas/animator.h"
#include "engine/canvas/image.h"

namespace zembrel {

// The sprites that one look of a skeleton puts on its images.
struct Skin {
  struct Slot {
    static void Describe(Fields<Slot>& f) { f.Add(FIELD(image)).Add(FIELD(sprite)); }

    Ref<Image> image;
    Sprite sprite;
  };

  static void Describe(Fields<Skin>& f) { f.Add(FIELD(name)).Add(FIELD_AS(slots, "slot")); }

  std::string name;
  std::vector<Slot> slots;
};

// A small bone animation. The bones are the objects below it, each turning about its pivot and carrying the bones and
// images below; the clips are an animator's.
//
//   <Skeleton autoPlay="pop" initialSkin="blue">
//     <skin name="blue"><slot image="Hand" sprite="thumb_blue"/></skin>
//     <clip name="pop"><track target="Wrist" property="rotation" keys="0: -40; 0.3: 0 OutBack"/></clip>
//   </Skeleton>
//
// Fields, with those of Animator: initialSkin, and any number of skin (name, and any number of slot: image, sprite).
class Skeleton : public Animator {
 public:
  static void Describe(Fields<Skeleton>& f);

  const std::string& SkinName() const { return skinName; }
  // Throws `KeyNotFound` for a skin that it does not have.
  void SetSkin(std::string_view name);
  // Stops, and puts every bone and colour back as it was when the skeleton was created.
  void SetToSetupPose();

 private:
  struct Bone {
    Ref<Object> object;
    Placement placement;
    bool active;
    Color color;
  };

  void OnCreate() override;
  void RecordBonesBelow(const Object& parent);

  std::vector<Skin> skins;
  std::string skinName;
  std::vector<Bone> setupPose;
};

}  // namespace zembrel
