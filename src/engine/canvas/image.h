#pragma once

#include "engine/canvas/graphic.h"
#include "engine/render/image_mesh.h"

namespace zembrel {

enum class ImageType { Auto, Simple, Sliced, Tiled };

constexpr std::string_view EnumNames(ImageType) { return "auto simple sliced tiled"; }
constexpr std::string_view EnumNames(FillMethod) { return "horizontal vertical radial"; }
constexpr std::string_view EnumNames(FillOrigin) { return "bottom right top left"; }

// A sprite, or without one a plain rectangle of its colour.
//
// Fields, with those of Graphic:
//   sprite          its name
//   type            auto (sliced if the sprite has borders), simple, sliced, tiled
//   borderScale     the size of the borders, or of the tiles (1); fillCenter (true)
//   preserveAspect  keeps the sprite's shape inside the rectangle
//   fillAmount      the share that shows (1), of any type; fillMethod (horizontal, vertical, radial),
//                   fillOrigin (bottom, right, top, left), fillClockwise (true)
class Image : public Graphic {
 public:
  static void Describe(Fields<Image>& f);

  const Sprite& GetSprite() const { return sprite; }
  void SetSprite(Sprite value);
  // An empty name is no sprite. So is an unknown one, which is also reported as a fault.
  void SetSprite(std::string_view name);
  // Gives the object the sprite's own size, if there is a sprite.
  void SetNativeSize();

  void SetType(ImageType value) { Change(type, value); }
  void SetBorderScale(float value) { Change(borderScale, value); }
  bool PreserveAspect() const { return preserveAspect; }
  void SetPreserveAspect(bool value) { Change(preserveAspect, value); }
  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float value) { Change(fillAmount, Clamp01(value)); }
  void SetFill(FillMethod method, FillOrigin origin, bool clockwise = true);

  float PreferredWidth() const override { return PreferredSize().x; }
  float PreferredHeight(float) const override { return PreferredSize().y; }

 protected:
  void BuildMesh(Mesh& mesh) override;

 private:
  bool IsSliced() const;
  Vec2 PreferredSize() const;

  Sprite sprite;
  ImageType type = ImageType::Auto;
  float borderScale = 1;
  bool fillCenter = true;
  bool preserveAspect = false;
  float fillAmount = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Bottom;
  bool fillClockwise = true;
};

}  // namespace zembrel
