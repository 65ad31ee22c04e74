/*
 * Recurses depth first, setting each object's layer before its children's, inactive ones included.
 */
#include "engine/scene/layers.h"

#include "engine/scene/object.h"

namespace zembrel {

void SetLayerDeep(Object& object, int layer) {
  object.SetLayer(layer);
  for (const auto& child : object.ChildSpan()) SetLayerDeep(*child, layer);
}

}  // namespace zembrel
