#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "engine/render/view.h"

namespace zembrel {

class Camera;
class Canvas;
class Component;
class Graphic;
class Object;
struct TypeInfo;

// Every running graphic on a canvas with what its ancestors do to it, back to front, as Shared<DrawOrder>(). Drawing
// and the hit test both read it, so they cannot disagree.
class DrawOrder {
 public:
  struct Entry {
    Graphic* graphic;
    Affine toScreen;
    Rect clip;  // on the screen
    float alpha;
    bool blocksRaycasts;
    SortKey key;
    // The look of the controls around it, which is drawn but not hit.
    float dip;
    Color tint;
  };

  // Valid until the scene changes.
  std::span<const Entry> Entries();

 private:
  enum class Role { Other, Graphic, Canvas, Group, Mask, Control };

  struct Inherited {
    bool onCanvas = false;
    const Camera* camera = nullptr;
    Affine worldToScreen;
    Rect clip{{0, 0}, kScreenSize};
    float alpha = 1;
    bool blocksRaycasts = true;
    SortKey key;
    float dip = 0;
    Color tint;
  };

  Role RoleOf(const Component& component);
  void Visit(const Object& object, Inherited state);
  // False when the canvas hides its tree.
  static bool Enter(const Canvas& canvas, Inherited& state);

  std::vector<Entry> entries;
  std::optional<uint64_t> revision;
  std::unordered_map<const TypeInfo*, Role> roles;  // spares the dynamic casts for each component in each frame
};

}  // namespace zembrel
