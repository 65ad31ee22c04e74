/*
 * Places UI objects, finds or makes them by name, and reads colours. Both alignment functions end
 * in the same sum, taken in the space of the target's parent, which must exist: the screen point,
 * a shift of half the object's size picked by the keypad number, and the offset. The other
 * functions are short helpers that stand alone.
 */
#include "shell/ui_layout.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"

namespace zembrel::shell {
namespace {

// From the aligned point to the object's centre, in halves of its size.
Vec2 ShiftOf(int alignType, Vec2 screenPos) {
  constexpr int kKeypadColumns = 3;
  constexpr int kLastKey = 9;
  if (alignType == kAlignTowardsCenter) {
    // The middle is a whole pixel: 960 on a screen 1921 high.
    const Vec2 middle = glm::floor(ScreenSize() / 2.0f);
    return {screenPos.x <= middle.x ? 1 : -1, screenPos.y <= middle.y ? 1 : -1};
  }
  // A number off the keypad acts like 5: there is no shift, so the centre lands on the point.
  if (alignType < 0 || alignType > kLastKey) return Vec2(0);
  // Key 1 gives (1, -1), which puts the centre half a width right of the point and half a height
  // below it; key 8 gives (0, 1), straight above it.
  return {1 - (alignType - 1) % kKeypadColumns, (alignType - 1) / kKeypadColumns - 1};
}

}  // namespace

Vec3 AlignUiToScreenPos(const Ref<Object>& targetUI, Vec2 screenPos, int alignType, Vec2 offset, bool isMove) {
  const Vec2 point = ScreenToLocal(*targetUI->Parent(), screenPos);
  const Vec3 position(point + ShiftOf(alignType, screenPos) * targetUI->Size() / 2.0f + offset, 0);
  if (isMove) targetUI->SetLocalPosition(position);
  return position;
}

Vec3 AlignUiToUi(const Ref<Object>& uiAlign, const Ref<Object>& uiRefer, int alignType, bool isMove) {
  return AlignUiToScreenPos(uiAlign, ScreenPosition(*uiRefer), alignType, Vec2(0), isMove);
}

void ActiveSelfAndAllParent(Ref<Object> self) {
  for (; self; self = self->Parent()) self->SetActive(true);
}

Ref<Object> FindByNameUnder(const Ref<Object>& self, std::string_view name, const Ref<Object>& original) {
  if (const Ref<Object> found = self->Find(name)) return found;
  if (!original) throw KeyNotFound(fmt::format("{} has no child \"{}\"", self->Path(), name));
  const Ref<Object> made = original->Clone(self);
  // Renamed so that the next search for this name finds the copy instead of cloning again.
  made->SetName(std::string(name));
  made->SetLocalPosition(Vec3(0));
  return made;
}

Ref<Object> CreateFullUiUnder(const Ref<Object>& parent, std::string name) {
  const Ref<Object> made = Object::Create(std::move(name), parent);
  made->FillParent();
  return made;
}

Ref<Object> ShowUiSprites(const Ref<Object>& parent, int layout, int align, Vec2 offset, float sizeFactor,
                          std::span<const ShowingSpriteInfo> spriteInfos) {
  return ui::ShowUiSprites(*parent, layout, align, offset, sizeFactor, spriteInfos);
}

void SetColorForRichText(const Ref<Text>& richText, Color color) { ui::SetColorForRichText(*richText, color); }

Color HexToRGBAColor(std::string_view hexColor, int a) {
  constexpr size_t kDigits = 6;
  const auto color = Color::Parse(fmt::format("#{}", hexColor.substr(0, kDigits)));
  // `substr` accepts a text that is too short, so the length is tested as well as the parse.
  if (hexColor.size() < kDigits || !color) throw InvalidArgument(fmt::format("\"{}\" is not a colour", hexColor));
  return color->WithAlpha(static_cast<float>(a) / 255);
}

}  // namespace zembrel::shell
