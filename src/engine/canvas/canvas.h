#pragma once

#include <span>

#include "engine/canvas/camera.h"

namespace zembrel {

constexpr std::string_view EnumNames(SortingLayer) { return "Background Default UI Cover Overlay"; }

// Where the outermost canvas stands. `world`: its object is where the scene puts it, seen by its camera like any other
// thing. `camera`: it stands before its camera at `planeDistance`, turned with it and sized to fill its viewport, and
// follows it, so that a canvas of a perspective camera lays its anchors out at that depth. `screen`: it is the screen
// itself, drawn over every camera and picked before them by a camera of its own that sees nothing else, whatever game
// has put its cameras in place of the host's: for what must show above all, such as a full-screen ad.
enum class RenderMode : uint8_t { World, Camera, Screen };
constexpr std::string_view EnumNames(RenderMode) { return "world camera screen"; }

// The layer on which a screen canvas's graphics reach the camera that draws them; no other camera sees it.
inline constexpr int kScreenCanvasLayer = 31;

// Graphics are drawn, and can be hit, only on or below a running canvas: in the order of the tree, parents first.
//
// The outermost canvas makes its object the part of the screen that the interface is laid out in (viewport.h), or with
// `fillScreen` the whole screen, around the world's origin at 78 units to the world unit, and keeps it so when the
// window changes its shape. A canvas inside another changes nothing unless it has `overrideSorting`; then its tree is
// sorted apart, by layer and order, and escapes the clip masks above it.
//
// Fields: sortingLayer (Background Default UI Cover Overlay), sortingOrder, overrideSorting, camera (the main one, or
// without one the first in camera order), renderMode (world camera screen), planeDistance (world units; 100),
// fillScreen (false; true for what lies behind the interface, such as a sky).
class Canvas : public Component {
 public:
  static void Describe(Fields<Canvas>& f);
  // A new root of the scene that is the screen.
  static Ref<Canvas> Create(std::string name = "Canvas");
  // The outermost canvas on or above the object; empty if there is none.
  static Ref<Canvas> RootOf(const Object& object);
  // The object's space to the screen, through the camera of its canvas. For a canvas at a slant this is the map of
  // the object's plane at its origin.
  static Affine LocalToScreen(const Object& object);
  // The same for a world matrix, through the view of a canvas's camera already found.
  static Affine LocalToScreen(const Mat4& world, const View& view);
  // Every running canvas, nested ones included, in the order they were enabled.
  static std::span<Canvas* const> Running();
  // The camera that draws the screen canvases; empty while none runs.
  static Camera* ScreenCamera();

  bool OverrideSorting() const { return overrideSorting; }
  void SetOverrideSorting(bool value);
  SortingLayer GetSortingLayer() const { return sortingLayer; }
  void SetSortingLayer(SortingLayer value);
  int SortingOrder() const { return sortingOrder; }
  void SetSortingOrder(int value);
  // Empty in a scene without cameras. A screen canvas's own camera while it runs.
  Ref<Camera> GetCamera() const;
  void SetCamera(Ref<Camera> value);
  RenderMode GetRenderMode() const { return renderMode; }
  void SetRenderMode(RenderMode value);
  float PlaneDistance() const { return planeDistance; }
  // Takes effect at once, so that what is laid out in the next frame is at that depth.
  void SetPlaneDistance(float value);

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;
  // Puts a canvas in camera space before its camera.
  void FollowCamera();
  // Counts a running screen canvas in or out; the screen's camera is there while one runs.
  void CountOnScreen(int change);
  // What the outermost canvas makes of a screen or a camera's viewport of that size.
  Vec2 SizeOn(Vec2 screen) const;

  SortingLayer sortingLayer = SortingLayer::Default;
  int sortingOrder = 0;
  bool overrideSorting = false;
  Ref<Camera> camera;
  RenderMode renderMode = RenderMode::World;
  float planeDistance = 100;
  bool fillScreen = false;
  bool countedOnScreen = false;
  bool sizedToScreen = false;  // it was the outermost canvas when it was made
};

}  // namespace zembrel
