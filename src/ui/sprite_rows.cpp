/*
 * Lays sprites out from left to right under a new row object, then shifts the whole row once its
 * width is known. A separate helper colours a label or its inner text.
 */
#include "ui/sprite_rows.h"

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"

namespace zembrel::ui {

Ref<Object> ShowUiSprites(Object& parent, int layout, int align, Vec2 offset, float sizeFactor,
                          std::span<const ShowingSpriteInfo> spriteInfos) {
  const Vec2 leftMiddle(0, 0.5f);
  const Ref<Object> row = Object::Create("Area-SpriteImgs", Ref<Object>(&parent));
  row->FillParent();
  row->SetPivot(leftMiddle);

  const auto sizeOf = [&](const ShowingSpriteInfo& info) { return info.sprite.Size() * info.sizeFactor * sizeFactor; };
  const float edge = align == -1 || align == 1 ? static_cast<float>(align) : 0;
  float x = 0;
  float total = 0;
  for (const ShowingSpriteInfo& info : spriteInfos) {
    const Ref<Object> image = Object::Create("img", row);
    image->Add<Image>()->SetSprite(info.sprite);
    image->SetSize(sizeOf(info));
    image->SetPivot(leftMiddle);
    // With align 1, a first image 40 high and this one 20 high, the centre rises by 10 and the
    // tops meet.
    image->SetLocalPosition(Vec2(x, edge * (sizeOf(spriteInfos.front()).y - sizeOf(info).y) / 2));
    // The total leaves out the spacing after the last image, so that gap does not shift the row.
    total = x + sizeOf(info).x;
    x = total + info.spaceLen;
  }

  // This is the share of the free width left of the row: a parent 200 wide and a row of 120 give
  // 80, 40 or 0.
  const float share = layout == -1 ? 1 : layout == 0 ? 0.5f : 0;
  row->SetAnchoredPosition(offset + Vec2((parent.Size().x - total) * share, 0));
  return row;
}

void SetColorForRichText(Text& richText, Color color) {
  const Object& object = richText.GetObject();
  if (object.ChildCount() > 0 && object.Child(0)->Name() == "Main") {
    if (const Ref<Text> main = object.Child(0)->Get<Text>()) main->SetColor(color);
    return;
  }
  richText.SetColor(color);
}

}  // namespace zembrel::ui
