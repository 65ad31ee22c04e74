/*
 * Draws a sprite as a sliced, tiled or stretched mesh and then cuts that mesh to the filled share.
 * `IsSliced` decides both how the mesh is built and which size layouts are told, so the two agree.
 * Setters go through `Change`, which asks for a new mesh only if the value differs.
 */
#include "engine/canvas/image.h"

#include "engine/assets/assets.h"
#include "engine/core/log.h"

namespace zembrel {

ZEMBREL_COMPONENT(Image);

void Image::Describe(Fields<Image>& f) {
  f.Base<Graphic>()
      .Add(FIELD(sprite))
      .Add(FIELD(type))
      .Add(FIELD(borderScale))
      .Add(FIELD(fillCenter))
      .Add(FIELD(preserveAspect))
      .Add(FIELD(fillAmount))
      .Add(FIELD(fillMethod))
      .Add(FIELD(fillOrigin))
      .Add(FIELD(fillClockwise));
}

void Image::SetSprite(Sprite value) {
  // Read before the sprite is replaced. Swapping one plain 64 by 64 sprite for another rebuilds
  // the mesh but leaves the layouts alone.
  const Vec2 before = PreferredSize();
  if (Change(sprite, std::move(value)) && PreferredSize() != before) PreferredSizeChanged();
}

void Image::SetSprite(std::string_view name) {
  SetSprite(FindSprite(name));
  if (!sprite && !name.empty()) {
    Log(LogLevel::Unhandled, fmt::format("{}: there is no sprite named '{}'", GetObject().Path(), name));
  }
}

void Image::SetNativeSize() {
  if (sprite) GetObject().SetSize(sprite.Size());
}

void Image::SetFill(FillMethod method, FillOrigin origin, bool clockwise) {
  Change(fillMethod, method);
  Change(fillOrigin, origin);
  Change(fillClockwise, clockwise);
}

bool Image::IsSliced() const {
  // Auto gives way to `preserveAspect`, whereas an explicit Sliced does not.
  const bool wanted = type == ImageType::Sliced || (type == ImageType::Auto && !preserveAspect);
  return wanted && sprite.Border() != SliceBorder{};
}

Vec2 Image::PreferredSize() const {
  const SliceBorder& border = sprite.Border();
  // A sliced sprite can stretch, so it asks only for room for its borders: 12 left and 12 right at
  // a scale of 2 make a width of 48.
  return IsSliced() ? Vec2(border.left + border.right, border.top + border.bottom) * borderScale : sprite.Size();
}

void Image::BuildMesh(Mesh& mesh) {
  const Object& object = GetObject();
  const Rect rect = preserveAspect ? FitAspect(object.LocalRect(), sprite.Size(), object.Pivot()) : object.LocalRect();
  if (IsSliced()) {
    AddSliced(mesh, sprite, rect, borderScale, fillCenter);
  } else if (type == ImageType::Tiled) {
    AddTiled(mesh, sprite, rect, borderScale);
  } else {
    AddStretched(mesh, sprite, rect);
  }
  // Comes last and works on finished quads, which is why a fill goes with any type.
  CutToFill(mesh, rect, fillMethod, fillOrigin, fillClockwise, fillAmount);
}

}  // namespace zembrel
