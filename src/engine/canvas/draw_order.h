#pragma once

#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/view/view.h"

namespace zembrel {

class Camera;
class Canvas;
class Component;
class Graphic;
class Object;
struct TypeInfo;

// Every running graphic on a canvas with what its ancestors do to it, back to front, as Shared<DrawOrder>(): camera by
// camera in camera order, and within one by sort key. Drawing and the hit test both read it, so they cannot disagree.
class DrawOrder {
 public:
  struct Entry {
    Graphic* graphic;
    // Exact under a camera that sees the canvas face on; otherwise the map of the graphic's plane at its origin.
    Affine toScreen;
    Rect clip;  // on the screen
    float alpha;
    bool blocksRaycasts;
    SortKey key;
    // The look of the controls around it, which is drawn but not hit.
    float dip;
    Color tint;
    const Camera* camera;  // none in a scene without cameras
    const View* view;      // the camera's
    int cameraRank;        // in camera order

    // The point of the graphic's own plane under a screen point; none if the plane is seen edge on.
    std::optional<Vec2> ScreenToLocal(Vec2 screenPoint) const;
  };

  // Valid until the scene changes.
  std::span<const Entry> Entries();
  // Changes whenever the entries may have: something in a running canvas moved, a camera changed, or the scene
  // changed where no canvas's change stamp tells.
  uint64_t Revision();

 private:
  enum class Role { Other, Graphic, Canvas, Group, Mask, Control };

  struct Inherited {
    bool onCanvas = false;
    const Camera* camera = nullptr;
    const View* view = nullptr;
    int cameraRank = 0;
    bool flat = true;  // `worldToScreen` is exact
    Affine worldToScreen;
    Rect clip{{0, 0}, kScreenSize};  // the whole screen, from the canvas on
    float alpha = 1;
    bool blocksRaycasts = true;
    SortKey key;
    float dip = 0;
    Color tint;
  };

  Role RoleOf(const Component& component);
  void FindTowardsCanvases();
  bool LeadsToCanvas(const Object& object) const;
  void Visit(const Object& object, Inherited state);
  // False when the canvas hides its tree.
  bool Enter(const Canvas& canvas, Inherited& state);

  std::vector<Entry> entries;
  // The objects of the running canvases and those above them, sorted: outside every canvas, only these lead to
  // anything that is drawn, so a walk need not enter the rest of the world (a pile of 3D items, say).
  std::vector<const Object*> towardsCanvases;
  std::deque<View> views;                           // of the cameras that the entries name
  std::optional<uint64_t> walked;                   // the `Revision` that the entries are of
  std::unordered_map<const TypeInfo*, Role> roles;  // spares the dynamic casts for each component in each frame
  const TypeInfo* lastType = nullptr;  // nearly every component is one of a few types, often the same as the last
  Role lastRole = Role::Other;

  // What the revision was taken from.
  uint64_t revision = 0;
  uint64_t seenWorld = 0;
  uint64_t seenChange = 0;  // the latest change stamp of a running canvas, or unplaced revision
  uint64_t seenCameras = 0;
  std::vector<std::pair<const Camera*, View>> seenViews;
};

}  // namespace zembrel
