#include "engine/canvas/canvas.h"

#include "engine/scene/world.h"

namespace zembrel {

ZEMBREL_COMPONENT(Canvas);

void Canvas::Describe(Fields<Canvas>& f) {
  f.Add(FIELD(sortingLayer)).Add(FIELD(sortingOrder)).Add(FIELD(overrideSorting)).Add(FIELD(camera));
}

Ref<Canvas> Canvas::Create(std::string name) { return Object::Create(std::move(name))->Add<Canvas>(); }

Ref<Canvas> Canvas::RootOf(const Object& object) {
  Canvas* outermost = nullptr;
  for (const Object* at = &object; at; at = at->ParentPtr()) {
    if (Canvas* canvas = at->GetPtr<Canvas>()) outermost = canvas;
  }
  return outermost;
}

void Canvas::SetOverrideSorting(bool value) {
  overrideSorting = value;
  World::Touch();
}

void Canvas::SetSortingLayer(SortingLayer value) {
  sortingLayer = value;
  World::Touch();
}

void Canvas::SetSortingOrder(int value) {
  sortingOrder = value;
  World::Touch();
}

void Canvas::SetCamera(Ref<Camera> value) {
  camera = std::move(value);
  World::Touch();
}

// A panel with its own sorting may be made as a root and put on the screen afterwards, so it is left alone.
void Canvas::OnCreate() {
  Object& object = GetObject();
  if (overrideSorting || RootOf(object) != this) return;
  object.SetSize(kScreenSize);
  object.SetLocalScale(1 / kUnitsPerWorldUnit);
}

}  // namespace zembrel
