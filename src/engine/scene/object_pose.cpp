// The geometry half of Object.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/object.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// Each call multiplies on the right, so the result is Y * X * Z: a point is turned about z first,
// then x, then y.
Mat4 RotationMatrix(Vec3 degrees) {
  Mat4 matrix(1);
  if (degrees.y != 0) matrix = glm::rotate(matrix, degrees.y * kDegToRad, Vec3(0, 1, 0));
  if (degrees.x != 0) matrix = glm::rotate(matrix, degrees.x * kDegToRad, Vec3(1, 0, 0));
  if (degrees.z != 0) matrix = glm::rotate(matrix, degrees.z * kDegToRad, Vec3(0, 0, 1));
  return matrix;
}

// Flat things are often given a z scale of 0, which must not make them impossible to invert.
std::optional<Mat4> Inverse(Mat4 matrix) {
  if (Vec3(matrix[2]) == Vec3(0)) matrix[2] = Vec4(0, 0, 1, 0);
  // A zero x or y scale still ends here, and callers must handle the missing inverse.
  if (std::abs(glm::determinant(matrix)) < 1e-30f) return std::nullopt;
  return glm::inverse(matrix);
}

}  // namespace

void Object::SetPlacement(const Placement& value) {
  if (value == placement) return;
  // Must be compared before `placement` is overwritten.
  const bool pivotChanged = value.pivot != placement.pivot;
  placement = value;
  Moved();
  // Comes before RefreshSize, whose notifications run component code that might otherwise read a
  // matrix from the old placement.
  InvalidateMatrix();
  RefreshSize(pivotChanged);
}

void Object::SetAnchors(Vec2 min, Vec2 max) {
  Placement next = placement;
  next.anchorMin = min;
  next.anchorMax = max;
  SetPlacement(next);
}

// In a parent 200 wide with anchors 0 and 1, a width of 150 is stored as a delta of -50.
void Object::SetSize(Vec2 value) { SetSizeDelta(value - AnchorSpan()); }

void Object::SetOffsets(Vec2 min, Vec2 max) {
  Placement next = placement;
  next.sizeDelta = max - min;
  // The anchored position is that of the pivot: offsets 10 and -30 with pivot .5 give a delta of
  // -40 and a position of -10.
  next.anchoredPosition = min + next.sizeDelta * next.pivot;
  SetPlacement(next);
}

void Object::FillParent() {
  SetAnchors(Vec2(0), Vec2(1));
  SetOffsets(Vec2(0), Vec2(0));
}

void Object::SetLocalPosition(Vec3 value) {
  Placement next = placement;
  // With a parent 200 wide, its pivot at .5 and both anchors at 1, the anchor point is 100, so a
  // local x of 130 is stored as 30.
  next.anchoredPosition = Vec2(value) - AnchorPoint();
  next.z = value.z;
  SetPlacement(next);
}

void Object::SetWorldPosition(Vec3 value) {
  // If the parent's matrix has no inverse, the object stays where it is.
  if (const auto inverse = Inverse(parent ? parent->WorldMatrix() : Mat4(1))) {
    SetLocalPosition(Vec3(*inverse * Vec4(value, 1)));
  }
}

void Object::SetWorldRotation(const Quat& value) {
  SetLocalRotation(parent ? glm::inverse(parent->WorldRotationQuat()) * value : value);
}

Quat Object::WorldRotationQuat() const { return glm::normalize(glm::quat_cast(WorldRotation())); }

bool Object::IsDoomed() const {
  for (const Object* object = this; object; object = object->parent) {
    if (object->doomed) return true;
  }
  return false;
}

// Multiplies axis by axis and ignores rotation between the levels.
Vec3 Object::WorldScale() const { return parent ? parent->WorldScale() * placement.scale : placement.scale; }

Vec3 Object::WorldToLocal(Vec3 point) const {
  const auto inverse = Inverse(WorldMatrix());
  // Zero is also the answer when the matrix has no inverse.
  return inverse ? Vec3(*inverse * Vec4(point, 1)) : Vec3(0);
}

Rect Object::WorldRect() const {
  const Rect local = LocalRect();
  Vec2 low(std::numeric_limits<float>::max());
  Vec2 high(std::numeric_limits<float>::lowest());
  // Under rotation any corner can be the outermost, so all four are measured: a square of side 10
  // turned by 45 degrees gives a box about 14.1 wide.
  for (const Vec2& corner : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)}) {
    const Vec2 point = LocalToWorld(Vec3(local.min + local.size * corner, 0));
    low = glm::min(low, point);
    high = glm::max(high, point);
  }
  return Rect::FromCorners(low, high);
}

Vec2 Object::AnchorPoint() const {
  if (!parent) return Vec2(0);
  // The object's own pivot picks the point between its anchors; the result is measured from the
  // parent's pivot.
  const Vec2 fraction = placement.anchorMin + (placement.anchorMax - placement.anchorMin) * placement.pivot;
  return parent->size * (fraction - parent->placement.pivot);
}

Vec2 Object::AnchorSpan() const {
  return parent ? parent->size * (placement.anchorMax - placement.anchorMin) : Vec2(0);
}

void Object::RefreshSize(bool pivotChanged) {
  const Vec2 next = AnchorSpan() + placement.sizeDelta;
  // The new size is stored before the children are visited, because their AnchorSpan reads it. A
  // pivot change goes on even at equal size.
  if (std::exchange(size, next) == next && !pivotChanged) return;
  if (keepsStamp) changeStamp = World::Revision();
  for (std::size_t i = 0; i < children.size(); ++i) children[i]->RefreshSize();
  // Runs after the children, so components see them already resized; the parent hears last.
  Notify(&Component::OnRectChanged);
  if (parent) parent->Notify(&Component::OnChildResized);
}

void Object::Moved() {
  const std::uint64_t now = World::Place();
  for (Object* at = this; at; at = at->parent) {
    if (at->keepsStamp) at->changeStamp = now;
  }
}

void Object::KeepChangeStamp(bool value) {
  keepsStamp = value;
  if (value) MarkStampsAbove();
}

void Object::MarkStampsAbove() {
  // Stopping at a marked ancestor relies on everything above a marked object being marked as well.
  for (Object* at = parent; at && !at->stampsBelow; at = at->parent) at->stampsBelow = true;
}

void Object::StampBelow() {
  for (const auto& child : children) {
    if (child->keepsStamp) child->changeStamp = World::Revision();
    if (child->stampsBelow) child->StampBelow();
  }
}

// A stale object has only stale descendants, so the walk can stop at one; the stamps below it are still raised.
void Object::InvalidateMatrix() {
  if (keepsStamp) changeStamp = World::Revision();
  if (std::exchange(matrixStale, true)) {
    // The matrices below are stale already, but objects that keep a stamp must still learn of this
    // change.
    if (stampsBelow) StampBelow();
    return;
  }
  for (const auto& child : children) child->InvalidateMatrix();
}

void Object::UpdateMatrix() const {
  // Built as translation * rotation * scale, so a point is scaled first and moved last.
  matrix = glm::translate(parent ? parent->WorldMatrix() : Mat4(1), LocalPosition());
  if (placement.rotation != Vec3(0)) matrix *= RotationMatrix(placement.rotation);
  if (placement.scale != Vec3(1)) matrix = glm::scale(matrix, placement.scale);
  matrixStale = false;
}

Mat4 Object::WorldRotation() const {
  // Leaves scale out, so the matrix is a pure rotation and its transpose is its inverse, which
  // AdoptWorldPose uses.
  return (parent ? parent->WorldRotation() : Mat4(1)) * RotationMatrix(placement.rotation);
}

// Needs a parent. Expresses the given world pose relative to it, for example a world scale of 6
// under a parent scale of 2 as a local 3.
void Object::AdoptWorldPose(Vec3 position, const Mat4& rotation, Vec3 scale) {
  const Vec3 parentScale = parent->WorldScale();
  for (int axis = 0; axis < 3; ++axis) {
    // Nothing can be divided by a parent scale of 0, so that axis keeps its local scale.
    scale[axis] = parentScale[axis] == 0 ? placement.scale[axis] : scale[axis] / parentScale[axis];
  }
  SetLocalScale(scale);
  SetLocalRotation(EulerFromMatrix(glm::transpose(parent->WorldRotation()) * rotation));
  SetWorldPosition(position);
}

}  // namespace zembrel
