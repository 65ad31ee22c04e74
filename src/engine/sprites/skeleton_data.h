#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/async/ease.h"
#include "engine/core/math.h"

namespace zembrel {

// What a skeleton is made of, read once from a JSON file of the assets (docs/sprites.md) and shared by every
// instance. Lengths are canvas units, angles degrees counter-clockwise, and y is up. A bone's depth, its turns about x
// and y and its scale along z are for a rig of objects (`SkeletonRig`); drawn flat, a skeleton leaves them out.
struct SkeletonData {
  struct Bone {
    std::string name;
    int parent = -1;  // before it in `bones`
    Vec2 position{0};
    float rotation = 0;
    Vec2 scale{1};
    float z = 0;
    float rotationX = 0;
    float rotationY = 0;
    float scaleZ = 1;
  };

  struct Slot {
    std::string name;
    int bone = 0;
    std::string attachment;  // in the setup pose; empty shows nothing
    Color color;
  };

  // What a slot shows: a sprite placed on its bone, or a polygon in the bone's space that is a hit area.
  struct Attachment {
    enum class Kind { Region, BoundingBox };
    Kind kind = Kind::Region;
    std::string name;
    Sprite sprite;
    Vec2 position{0};
    float rotation = 0;
    Vec2 size{0};
    std::vector<float> vertices;  // a bounding box's, as x y pairs
  };

  struct Skin {
    std::string name;
    std::map<std::pair<int, std::string>, Attachment> attachments;  // by slot and attachment name
  };

  // One value of one property over time, as keys. A key's curve shapes the stretch from it to the next: linear, an
  // ease of the engine's, or stepped (the value holds until the next key).
  struct Key {
    float time = 0;
    Vec4 value{0};
    Ease ease = Ease::Linear;
    bool stepped = false;
  };
  struct Timeline {
    enum class Property { Rotate, Translate, Scale, Attachment, Color };
    Property property = Property::Rotate;
    int target = 0;  // a bone, or for Attachment and Color a slot
    std::vector<Key> keys;
    std::vector<std::string> names;  // an attachment timeline's, one a key; empty hides
  };

  struct Animation {
    std::string name;
    float duration = 0;
    std::vector<Timeline> timelines;
  };

  using FindSpriteByName = Sprite (*)(std::string_view name);
  // Throws `DataError` naming the file and what is wrong: bad JSON, a name that names nothing, a curve that is none, a
  // bounding box with an odd number of values, a region whose sprite is missing.
  static std::shared_ptr<const SkeletonData> Parse(std::string_view text, const std::string& fileName,
                                                   FindSpriteByName findSprite);
  // The skeleton of an asset path ("skeletons/walker.json"), shared by all that use it at once and read again once
  // nothing does.
  static std::shared_ptr<const SkeletonData> Load(const std::string& path);

  int FindBone(std::string_view boneName) const;
  int FindSlot(std::string_view slotName) const;
  const Skin* FindSkin(std::string_view skinName) const;
  const Animation* FindAnimation(std::string_view animationName) const;
  // In `skin`, else in the default skin.
  const Attachment* FindAttachment(const Skin* skin, int slot, std::string_view attachmentName) const;

  std::string file;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<Skin> skins;  // the first is "default"
  std::vector<Animation> animations;
};

}  // namespace zembrel
