/*
 * Reads skeletons from JSON and looks up their parts by name. `Load` answers from a cache, or
 * reads the asset and hands it to `Parse`, which runs a `Reader` over the document. The `Reader`
 * goes through bones, slots, skins and animations in that order, because later parts name things
 * from earlier ones and store them as indexes. A problem in the content ends the read with a
 * `DataError` that names the file. The finished skeleton is handed out as const, so the pointers
 * that the lookups give stay good as long as it lives.
 */
#include "engine/sprites/skeleton_data.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/shared.h"
#include "engine/scene/field_types.h"

namespace zembrel {
namespace {

using Json = nlohmann::ordered_json;

// Reads one file; every error names it.
class Reader {
 public:
  Reader(SkeletonData& data, SkeletonData::FindSpriteByName findSprite) : data(data), findSprite(findSprite) {}

  [[noreturn]] void Fail(const std::string& problem) const { throw DataError(data.file, 1, problem); }

  void Read(const Json& root) {
    if (!root.is_object()) Fail("expected an object with bones, slots, skins and animations");
    const Json bones = root.value("bones", Json::array());
    for (const Json& bone : bones) ReadBone(bone);
    if (data.bones.empty()) Fail("a skeleton needs at least one bone");
    const Json slots = root.value("slots", Json::array());
    for (const Json& slot : slots) ReadSlot(slot);
    // The default skin is made even when the file has no skins, and comes first, because
    // `FindAttachment` falls back on `skins.front()`.
    data.skins.push_back({"default", {}});
    const Json skins = root.value("skins", Json::object());
    for (const auto& [name, skin] : skins.items()) ReadSkin(name, skin);
    const Json animations = root.value("animations", Json::object());
    for (const auto& [name, animation] : animations.items()) ReadAnimation(name, animation);
  }

 private:
  void ReadBone(const Json& json) {
    SkeletonData::Bone& bone = data.bones.emplace_back();
    bone.name = json.value("name", "");
    // The bone is already in the list, so its name is its own only if the search, which gives the
    // first match, ends at the last index. A second "arm" after one at index 0 finds 0, not its
    // own index.
    if (bone.name.empty() || data.FindBone(bone.name) != static_cast<int>(data.bones.size()) - 1) {
      Fail(fmt::format("bone {}: every bone needs a name of its own", data.bones.size()));
    }
    if (json.contains("parent")) {
      bone.parent = data.FindBone(json["parent"].get<std::string>());
      // The search can also find the bone itself, which is refused. A parent's index is thus
      // always lower than its child's: there are no cycles, and one pass in list order meets
      // parents first.
      if (bone.parent < 0 || bone.parent == static_cast<int>(data.bones.size()) - 1) {
        Fail(fmt::format("bone {}: its parent must come before it", bone.name));
      }
    }
    // Left-out numbers take the defaults here; one of the wrong type, such as a text for x, makes
    // the JSON library throw, and `Parse` turns that into a `DataError`.
    bone.position = {json.value("x", 0.0f), json.value("y", 0.0f)};
    bone.rotation = json.value("rotation", 0.0f);
    bone.scale = {json.value("scaleX", 1.0f), json.value("scaleY", 1.0f)};
    bone.z = json.value("z", 0.0f);
    bone.rotationX = json.value("rotationX", 0.0f);
    bone.rotationY = json.value("rotationY", 0.0f);
    bone.scaleZ = json.value("scaleZ", 1.0f);
  }

  void ReadSlot(const Json& json) {
    SkeletonData::Slot& slot = data.slots.emplace_back();
    slot.name = json.value("name", "");
    if (slot.name.empty() || data.FindSlot(slot.name) != static_cast<int>(data.slots.size()) - 1) {
      Fail(fmt::format("slot {}: every slot needs a name of its own", data.slots.size()));
    }
    slot.bone = Bone(json.value("bone", ""), "slot " + slot.name);
    slot.attachment = json.value("attachment", "");
    slot.color = ReadColor(json.value("color", "#ffffff"), "slot " + slot.name);
  }

  void ReadSkin(const std::string& name, const Json& json) {
    // `Read` has already put the default skin at the front, so it is filled there rather than
    // added a second time.
    SkeletonData::Skin* skin = name == "default" ? &data.skins.front() : &data.skins.emplace_back();
    skin->name = name;
    for (const auto& [slotName, attachments] : json.items()) {
      const int slot = Slot(slotName, "skin " + name);
      for (const auto& [attachmentName, attachment] : attachments.items()) {
        // Keyed by slot as well as name, so two slots can use one attachment name for different
        // pictures.
        skin->attachments[{slot, attachmentName}] = ReadAttachment(attachmentName, attachment, name, slotName);
      }
    }
  }

  SkeletonData::Attachment ReadAttachment(const std::string& name, const Json& json, const std::string& skin,
                                          const std::string& slot) {
    SkeletonData::Attachment attachment;
    attachment.name = name;
    const std::string where = fmt::format("skin {}, slot {}, attachment {}", skin, slot, name);
    const std::string kind = json.value("type", "region");
    if (kind == "boundingbox") {
      attachment.kind = SkeletonData::Attachment::Kind::BoundingBox;
      attachment.vertices = json.value("vertices", std::vector<float>());
      // Six values make 3 points; 4 are too few, and 7 leave an x without its y.
      if (attachment.vertices.size() % 2 != 0 || attachment.vertices.size() < 6) {
        Fail(fmt::format("{}: a bounding box needs at least 3 points as x y pairs, not {} values", where,
                         attachment.vertices.size()));
      }
      return attachment;
    }
    if (kind != "region") Fail(fmt::format("{}: '{}' is not an attachment type (region, boundingbox)", where, kind));
    const std::string spriteName = json.value("sprite", name);
    attachment.sprite = findSprite(spriteName);
    if (!attachment.sprite) Fail(fmt::format("{}: there is no sprite named '{}'", where, spriteName));
    attachment.position = {json.value("x", 0.0f), json.value("y", 0.0f)};
    attachment.rotation = json.value("rotation", 0.0f);
    // Each side falls back on its own: a width of 40 for a sprite of 100 by 50 gives 40 by 50.
    attachment.size = {json.value("width", attachment.sprite.Size().x),
                       json.value("height", attachment.sprite.Size().y)};
    return attachment;
  }

  void ReadAnimation(const std::string& name, const Json& json) {
    SkeletonData::Animation& animation = data.animations.emplace_back();
    animation.name = name;
    using Property = SkeletonData::Timeline::Property;
    const Json bones = json.value("bones", Json::object());
    for (const auto& [boneName, properties] : bones.items()) {
      const int bone = Bone(boneName, "animation " + name);
      for (const auto& [property, keys] : properties.items()) {
        const std::string where = fmt::format("animation {}, bone {}, {}", name, boneName, property);
        // A key's angle turns about z, its x and y about those axes; a translation or scale's z is along z.
        if (property == "rotate") {
          // `MoveBone` reads the angle from the first component and the turns about x and y from
          // the next two, so this order must match it.
          AddTimeline(animation, Property::Rotate, bone, keys, where, [](const Json& key) {
            return Vec4(key.value("angle", 0.0f), key.value("x", 0.0f), key.value("y", 0.0f), 0);
          });
        } else if (property == "translate") {
          AddTimeline(animation, Property::Translate, bone, keys, where, [](const Json& key) {
            return Vec4(key.value("x", 0.0f), key.value("y", 0.0f), key.value("z", 0.0f), 0);
          });
        } else if (property == "scale") {
          AddTimeline(animation, Property::Scale, bone, keys, where, [](const Json& key) {
            // Scales multiply the setup pose, so a left-out axis is 1, where turns and
            // translations, which are added, take 0.
            return Vec4(key.value("x", 1.0f), key.value("y", 1.0f), key.value("z", 1.0f), 0);
          });
        } else {
          Fail(where + ": bones have rotate, translate and scale");
        }
      }
    }
    const Json slots = json.value("slots", Json::object());
    for (const auto& [slotName, properties] : slots.items()) {
      const int slot = Slot(slotName, "animation " + name);
      for (const auto& [property, keys] : properties.items()) {
        const std::string where = fmt::format("animation {}, slot {}, {}", name, slotName, property);
        if (property == "attachment") {
          SkeletonData::Timeline& timeline =
              AddTimeline(animation, Property::Attachment, slot, keys, where, [](const Json&) { return Vec4(0); });
          // One name for each key, at the same index, since `AnimationState::Apply` looks a name
          // up by its key's index.
          for (const Json& key : keys) timeline.names.push_back(key.value("name", ""));
          // Names cannot be blended, so each key holds until the next, whatever its curve says.
          for (SkeletonData::Key& key : timeline.keys) key.stepped = true;
        } else if (property == "color") {
          AddTimeline(animation, Property::Color, slot, keys, where, [&](const Json& key) {
            const Color color = ReadColor(key.value("color", "#ffffff"), where);
            return Vec4(color.r, color.g, color.b, color.a);
          });
        } else {
          Fail(where + ": slots have attachment and color");
        }
      }
    }
  }

  // Adds a timeline and reads its keys, with `valueOf` turning each into its `Vec4`. The reference
  // it returns points into `animation.timelines`, so it is good only until the next timeline is
  // added.
  template <class ValueOf>
  SkeletonData::Timeline& AddTimeline(SkeletonData::Animation& animation, SkeletonData::Timeline::Property property,
                                      int target, const Json& keys, const std::string& where, ValueOf valueOf) {
    // `Sample` reads the first key without a check, so an empty list is refused.
    if (!keys.is_array() || keys.empty()) Fail(where + ": expected a list of keys");
    SkeletonData::Timeline& timeline = animation.timelines.emplace_back();
    timeline.property = property;
    timeline.target = target;
    for (const Json& key : keys) {
      const float time = key.value("time", 0.0f);
      // `KeyAt` does a binary search and relies on this order. Equal times are allowed, and the
      // later key wins at that moment, which makes a jump. A key without a time counts as 0, so it
      // fails after any key with a time above 0.
      if (!timeline.keys.empty() && time < timeline.keys.back().time) Fail(where + ": keys must come in time order");
      SkeletonData::Key& added = timeline.keys.emplace_back(SkeletonData::Key{.time = time, .value = valueOf(key)});
      ReadCurve(key.value("curve", "linear"), added, where);
      // The latest key of all timelines sets the length: keys up to 0.8 on a bone and 1.2 on a
      // slot give 1.2.
      animation.duration = std::max(animation.duration, time);
    }
    return timeline;
  }

  // "linear" is matched here and not looked up by name; any other word must be "stepped" or one
  // that `EaseByName` knows.
  void ReadCurve(const std::string& curve, SkeletonData::Key& key, const std::string& where) const {
    if (curve == "stepped") {
      key.stepped = true;
    } else if (const std::optional<Ease> ease = curve == "linear" ? Ease::Linear : EaseByName(curve)) {
      key.ease = *ease;
    } else {
      Fail(fmt::format("{}: '{}' is not a curve (linear, stepped, or an ease such as OutBack)", where, curve));
    }
  }

  int Bone(const std::string& name, const std::string& where) const {
    const int bone = data.FindBone(name);
    if (bone < 0) Fail(fmt::format("{}: there is no bone '{}'", where, name));
    return bone;
  }
  int Slot(const std::string& name, const std::string& where) const {
    const int slot = data.FindSlot(name);
    if (slot < 0) Fail(fmt::format("{}: there is no slot '{}'", where, name));
    return slot;
  }
  Color ReadColor(const std::string& text, const std::string& where) const {
    // An error from `ParseField` is thrown again through `Fail`, so that it names the file and the
    // place; `Parse` itself catches only JSON errors.
    try {
      Color color;
      ParseField(text, color);
      return color;
    } catch (const std::exception& error) {
      Fail(fmt::format("{}: {}", where, error.what()));
    }
  }

  SkeletonData& data;
  SkeletonData::FindSpriteByName findSprite;
};

template <class T>
int IndexByName(const std::vector<T>& items, std::string_view name) {
  const auto found = std::ranges::find(items, name, &T::name);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// Skeletons by asset path, while anything uses them. A skeleton holds its sprites' pages, which would otherwise outlast
// the bundle that they came from.
struct SkeletonCache {
  std::map<std::string, std::weak_ptr<const SkeletonData>, std::less<>> byPath;
};

}  // namespace

std::shared_ptr<const SkeletonData> SkeletonData::Parse(std::string_view text, const std::string& fileName,
                                                        FindSpriteByName findSprite) {
  auto data = std::make_shared<SkeletonData>();
  data->file = fileName;
  Reader reader(*data, findSprite);
  // Its lists are copied as they are read, and a copy goes as deep as they nest.
  if (NestsTooDeeply(text)) reader.Fail(fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
  try {
    reader.Read(Json::parse(text));
  } catch (const Json::exception& error) {
    reader.Fail(error.what());
  }
  return data;
}

std::shared_ptr<const SkeletonData> SkeletonData::Load(const std::string& path) {
  auto& cache = Shared<SkeletonCache>().byPath;
  if (const auto found = cache.find(path); found != cache.end()) {
    // An entry can outlive its skeleton; `lock` then gives null and the file is read again.
    if (auto data = found->second.lock()) return data;
  }
  // Clears out the paths whose skeletons are gone, so that the map does not grow with each one
  // ever loaded.
  std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
  const auto findSprite = [](std::string_view name) { return Shared<Assets>().FindSprite(name); };
  // If this throws, nothing is stored, and the next `Load` tries again.
  auto data = Parse(Shared<Assets>().ReadText(path), path, findSprite);
  cache[path] = data;
  return data;
}

int SkeletonData::FindBone(std::string_view boneName) const { return IndexByName(bones, boneName); }

int SkeletonData::FindSlot(std::string_view slotName) const { return IndexByName(slots, slotName); }

const SkeletonData::Skin* SkeletonData::FindSkin(std::string_view skinName) const {
  const int skin = IndexByName(skins, skinName);
  return skin < 0 ? nullptr : &skins[skin];
}

const SkeletonData::Animation* SkeletonData::FindAnimation(std::string_view animationName) const {
  const int animation = IndexByName(animations, animationName);
  return animation < 0 ? nullptr : &animations[animation];
}

const SkeletonData::Attachment* SkeletonData::FindAttachment(const Skin* skin, int slot,
                                                             std::string_view attachmentName) const {
  if (attachmentName.empty()) return nullptr;
  const std::pair<int, std::string> key{slot, std::string(attachmentName)};
  // The given skin, which may be null, comes before the default one, so a skin needs only the
  // attachments that it changes.
  for (const Skin* candidate : {skin, &skins.front()}) {
    if (!candidate) continue;
    if (const auto found = candidate->attachments.find(key); found != candidate->attachments.end()) {
      return &found->second;
    }
  }
  return nullptr;
}

}  // namespace zembrel
