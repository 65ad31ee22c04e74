#pragma once

#include "engine/canvas/camera.h"

namespace zembrel {

constexpr std::string_view EnumNames(SortingLayer) { return "Background Default UI Cover Overlay"; }

// Graphics are drawn, and can be hit, only on or below a running canvas: in the order of the tree, parents first.
//
// The outermost canvas makes its object the screen: 1080 by 1920 units around the world's origin, at 78 units to the
// world unit. A canvas inside another changes nothing unless it has `overrideSorting`; then its tree is sorted apart,
// by layer and order, and escapes the clip masks above it.
//
// Fields: sortingLayer (Background Default UI Cover Overlay), sortingOrder, overrideSorting, camera (the main one).
class Canvas : public Component {
 public:
  static void Describe(Fields<Canvas>& f);
  // A new root of the scene that is the screen.
  static Ref<Canvas> Create(std::string name = "Canvas");
  // The outermost canvas on or above the object; empty if there is none.
  static Ref<Canvas> RootOf(const Object& object);

  bool OverrideSorting() const { return overrideSorting; }
  void SetOverrideSorting(bool value);
  SortingLayer GetSortingLayer() const { return sortingLayer; }
  void SetSortingLayer(SortingLayer value);
  int SortingOrder() const { return sortingOrder; }
  void SetSortingOrder(int value);
  Ref<Camera> GetCamera() const { return camera ? camera : Camera::Main(); }
  void SetCamera(Ref<Camera> value);

 private:
  void OnCreate() override;

  SortingLayer sortingLayer = SortingLayer::Default;
  int sortingOrder = 0;
  bool overrideSorting = false;
  Ref<Camera> camera;
};

}  // namespace zembrel
