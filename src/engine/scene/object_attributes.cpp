/*
 * Turns the text of template attributes into changes on an Object, and turns written paths into
 * the objects they mean. A table pairs attribute names with functions that parse the text and call
 * a setter; its order matters, since later entries build on or overwrite what earlier ones set.
 * Path lookup climbs from the referring object towards the root and searches below each ancestor
 * level by level, so the nearest match wins.
 */
#include "engine/scene/object_attributes.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/scene/field_types.h"

namespace zembrel {
namespace {

template <class V>
V Parse(std::string_view text, V value = V()) {
  ParseField(text, value);
  return value;
}

struct NamedAnchor {
  std::string_view name;
  Vec4 corners;
};

// Corners are min x, min y, max x, max y, with y growing upwards: "top-left" is the single point
// (0, 1), while "fill-x" runs from (0, .5) to (1, .5). On null, callers parse the text as numbers
// instead.
const NamedAnchor* FindAnchor(std::string_view name) {
  static const NamedAnchor kAnchors[] = {
      {"center", {.5, .5, .5, .5}}, {"top", {.5, 1, .5, 1}},       {"bottom", {.5, 0, .5, 0}},
      {"left", {0, .5, 0, .5}},     {"right", {1, .5, 1, .5}},     {"top-left", {0, 1, 0, 1}},
      {"top-right", {1, 1, 1, 1}},  {"bottom-left", {0, 0, 0, 0}}, {"bottom-right", {1, 0, 1, 0}},
      {"fill", {0, 0, 1, 1}},       {"fill-x", {0, .5, 1, .5}},    {"fill-y", {.5, 0, .5, 1}},
      {"fill-top", {0, 1, 1, 1}},   {"fill-bottom", {0, 0, 1, 0}}, {"fill-left", {0, 0, 0, 1}},
      {"fill-right", {1, 0, 1, 1}},
  };
  const auto found = std::ranges::find(kAnchors, name, &NamedAnchor::name);
  return found == std::end(kAnchors) ? nullptr : found;
}

Vec2 Middle(Vec4 corners) { return Vec2(corners.x + corners.z, corners.y + corners.w) * 0.5f; }

void ApplyAnchor(Object& object, std::string_view text) {
  const NamedAnchor* named = FindAnchor(text);
  const Vec4 corners = named ? named->corners : Parse<Vec4>(text);
  Placement placement = object.GetPlacement();
  placement.anchorMin = {corners.x, corners.y};
  placement.anchorMax = {corners.z, corners.w};
  // Only a name moves the pivot: "fill-top" puts it at (.5, 1), while four numbers leave it alone.
  if (named) placement.pivot = Middle(corners);
  for (int axis = 0; axis < 2; ++axis) {
    // The size delta is added to the anchor span, so 0 makes a stretched axis fit its anchors
    // exactly.
    if (placement.anchorMin[axis] != placement.anchorMax[axis]) placement.sizeDelta[axis] = 0;
  }
  object.SetPlacement(placement);
}

void ApplyPivot(Object& object, std::string_view text) {
  const NamedAnchor* named = FindAnchor(text);
  object.SetPivot(named ? Middle(named->corners) : Parse<Vec2>(text));
}

void ApplyInset(Object& object, std::string_view text) {
  if (object.AnchorMin() == object.AnchorMax()) throw InvalidArgument("an inset needs a stretching anchor");
  const Vec4 inset = Parse<Vec4>(text);
  // The order is left, top, right, bottom: 10, 20, 30, 40 gives low (10, 40) and high (-30, -20).
  const Vec2 low(inset.x, inset.w);
  const Vec2 high(-inset.z, -inset.y);
  // An axis whose anchors coincide keeps its present offsets.
  const auto stretched = glm::notEqual(object.AnchorMin(), object.AnchorMax());
  object.SetOffsets(glm::mix(object.OffsetMin(), low, stretched), glm::mix(object.OffsetMax(), high, stretched));
}

void ApplyRotation(Object& object, std::string_view text) {
  object.SetLocalRotation(SplitWords(text).size() == 1 ? Vec3(0, 0, Parse<float>(text)) : Parse<Vec3>(text));
}

void ApplyDepth(Object& object, std::string_view text) {
  Placement placement = object.GetPlacement();
  placement.z = Parse<float>(text);
  object.SetPlacement(placement);
}

using Written = std::string_view;

// "anchor" may reset the pivot and size, so it precedes "pivot", "size" and "inset". "width" and
// "height" keep the other axis of an earlier "size", and "inset" needs the final pivot to work out
// the position.
constexpr ObjectAttribute kAttributes[] = {
    {"tag", [](Object& o, Written text) { o.SetTag(std::string(text)); }},
    {"layer", [](Object& o, Written text) { o.SetLayer(Parse<int>(text)); }},
    {"active", [](Object& o, Written text) { o.SetActive(Parse<bool>(text)); }},
    {"anchor", ApplyAnchor},
    {"pivot", ApplyPivot},
    {"pos", [](Object& o, Written text) { o.SetAnchoredPosition(Parse<Vec2>(text)); }},
    {"size", [](Object& o, Written text) { o.SetSizeDelta(Parse<Vec2>(text)); }},
    {"width", [](Object& o, Written text) { o.SetSizeDelta({Parse<float>(text), o.SizeDelta().y}); }},
    {"height", [](Object& o, Written text) { o.SetSizeDelta({o.SizeDelta().x, Parse<float>(text)}); }},
    {"inset", ApplyInset},
    {"scale", [](Object& o, Written text) { o.SetLocalScale(Parse(text, Vec3(1))); }},
    {"rotation", ApplyRotation},
    {"z", ApplyDepth},
};

bool PathEndsWith(const Object* object, std::string_view tail) {
  const auto slash = tail.rfind('/');
  // Without a slash, npos + 1 wraps to 0 and the whole tail is compared.
  if (!object || object->Name() != tail.substr(slash + 1)) return false;
  return slash == std::string_view::npos || PathEndsWith(object->ParentPtr(), tail.substr(0, slash));
}

Object* ResolveOne(Object& from, std::string_view path) {
  if (path == ".") return &from;
  if (path == "..") return from.ParentPtr();
  if (path.starts_with("../")) return from.ParentPtr() ? ResolveOne(*from.ParentPtr(), path.substr(3)) : nullptr;
  for (Object* scope = &from; scope; scope = scope->ParentPtr()) {
    if (Object* found = FindByTail(*scope, path)) return found;
    // FindByTail looks only at descendants, so the topmost object has to be matched by name here.
    if (!scope->ParentPtr() && scope->Name() == path) return scope;
  }
  return nullptr;
}

}  // namespace

std::span<const ObjectAttribute> ObjectAttributes() { return kAttributes; }

Object* FindByTail(const Object& root, std::string_view tail) {
  // A direct hit skips the search below, and with it the check for ties.
  if (const Ref<Object> exact = root.Find(tail)) return exact.Get();
  for (std::vector<const Object*> level{&root}; !level.empty();) {
    Object* found = nullptr;
    // The exchange empties `level`, which then collects the next depth while the old one is
    // walked.
    for (const Object* parent : std::exchange(level, {})) {
      for (const auto& child : parent->ChildSpan()) {
        level.push_back(child.get());
        if (!PathEndsWith(child.get(), tail)) continue;
        if (found) throw InvalidArgument(fmt::format("'{}' could be {} or {}", tail, found->Path(), child->Path()));
        found = child.get();
      }
    }
    // Tested only after a full level, so that a tie at the same depth is noticed while deeper
    // matches do not count.
    if (found) return found;
  }
  return nullptr;
}

std::vector<Object*> ResolvePath(Object& from, std::string_view path) {
  const bool children = path.ends_with("/*");
  Object* found = ResolveOne(from, children ? path.substr(0, path.size() - 2) : path);
  std::vector<Object*> objects;
  if (found && !children) objects.push_back(found);
  if (found && children) {
    for (const auto& child : found->ChildSpan()) objects.push_back(child.get());
  }
  if (objects.empty()) throw InvalidArgument(fmt::format("there is no object '{}'", path));
  return objects;
}

}  // namespace zembrel
