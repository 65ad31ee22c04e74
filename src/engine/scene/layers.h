#pragma once

namespace zembrel {

class Object;

// Puts the object and everything below it on one layer, as a subtree moved between cameras or sorting layers must be.
void SetLayerDeep(Object& object, int layer);

}  // namespace zembrel
