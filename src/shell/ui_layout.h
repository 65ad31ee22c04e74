#pragma once

#include <span>
#include <string_view>

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"
#include "ui/sprite_rows.h"

namespace zembrel {
class Text;
}

// Placing, finding and colouring UI objects.
namespace zembrel::shell {

// Which point of an object is put on the given point, laid out like a phone's keypad: 1 is its top left corner and
// 8 the middle of its bottom edge. 0 chooses the corner that makes the object lie towards the screen's centre.
inline constexpr int kAlignTowardsCenter = 0;
inline constexpr int kAlignCenter = 5;
inline constexpr int kAlignBottom = 8;

// Both answer the target's new local position, and without `isMove` only work it out. Its pivot must be its centre.
Vec3 AlignUiToScreenPos(const Ref<Object>& targetUI, Vec2 screenPos, int alignType, Vec2 offset = Vec2(0),
                        bool isMove = true);
Vec3 AlignUiToUi(const Ref<Object>& uiAlign, const Ref<Object>& uiRefer, int alignType = kAlignTowardsCenter,
                 bool isMove = true);

void ActiveSelfAndAllParent(Ref<Object> self);
// The child of that name, which is first made from `original` if there is none.
Ref<Object> FindByNameUnder(const Ref<Object>& self, std::string_view name, const Ref<Object>& original = {});
// An empty object that covers its parent.
Ref<Object> CreateFullUiUnder(const Ref<Object>& parent, std::string name);

using ui::ShowingSpriteInfo;

// A new row of images under `parent`. `layout` is -1 to end at the parent's right edge, 0 to centre, 1 to start at its
// left edge; `align` is -1 to line the images up with the first one's bottom, 0 with its centre, 1 with its top.
Ref<Object> ShowUiSprites(const Ref<Object>& parent, int layout, int align, Vec2 offset, float sizeFactor,
                          std::span<const ShowingSpriteInfo> spriteInfos);

// Colours the label, or its first child instead when that is named "Main".
void SetColorForRichText(const Ref<Text>& richText, Color color);
// "RRGGBB" and an alpha from 0 to 255. Throws InvalidArgument unless the text starts with six hexadecimal digits.
Color HexToRGBAColor(std::string_view hexColor, int a = 255);

}  // namespace zembrel::shell
