/*
 * Walks the tree below the object once, at creation, and records each bone's placement, active
 * flag and colour, which SetToSetupPose later writes back. Sprites are not recorded, so the skin
 * last chosen stays on when the pose is reset.
 */
#include "engine/canvas/skeleton.h"

namespace zembrel {

ZEMBREL_COMPONENT(Skeleton);

void Skeleton::Describe(Fields<Skeleton>& f) {
  f.Base<Animator>().Add(FIELD_AS(skins, "skin")).Add(FIELD_AS(skinName, "initialSkin"));
}

void Skeleton::SetSkin(std::string_view name) {
  // The search comes first, so an unknown name throws with the old skin still whole.
  const auto skin = std::ranges::find(skins, name, &Skin::name);
  if (skin == skins.end()) throw KeyNotFound(fmt::format("'{}' has no skin '{}'", GetObject().Path(), name));
  skinName = skin->name;
  // Images that only the previous skin named keep the sprite it gave them.
  for (const Skin::Slot& slot : skin->slots) slot.image->SetSprite(slot.sprite);
}

void Skeleton::SetToSetupPose() {
  Release();
  for (const Bone& bone : setupPose) {
    if (!bone.object) continue;
    bone.object->SetPlacement(bone.placement);
    bone.object->SetActive(bone.active);
    if (const Ref<Graphic> graphic = bone.object->Get<Graphic>()) graphic->SetColor(bone.color);
  }
}

void Skeleton::OnCreate() {
  RecordBonesBelow(GetObject());
  if (!skinName.empty()) SetSkin(skinName);
}

void Skeleton::RecordBonesBelow(const Object& parent) {
  for (const Ref<Object>& bone : parent.Children()) {
    const Ref<Graphic> graphic = bone->Get<Graphic>();
    setupPose.push_back({bone, bone->GetPlacement(), bone->IsActive(), graphic ? graphic->GetColor() : Color()});
    RecordBonesBelow(*bone);
  }
}

}  // namespace zembrel
