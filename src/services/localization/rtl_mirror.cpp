/*
 * Turns parts of a screen round when the language changes its writing direction. An RtlMirror
 * follows the current language, and Apply calls Flip only when the wanted direction differs from
 * mirrored. A flip is its own inverse and keeps no record of the first layout, so mirrored must
 * agree with how the object stands at present. In a row, known lists the children placed so far,
 * which is how PlaceNewChildren tells later arrivals from them.
 */
#include "services/localization/rtl_mirror.h"

#include <array>

#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "services/localization/localization.h"

namespace zembrel::services {
namespace {

TextAlign Mirrored(TextAlign align) {
  switch (align) {
    case TextAlign::TopLeft: return TextAlign::TopRight;
    case TextAlign::TopRight: return TextAlign::TopLeft;
    case TextAlign::Left: return TextAlign::Right;
    case TextAlign::Right: return TextAlign::Left;
    case TextAlign::BottomLeft: return TextAlign::BottomRight;
    case TextAlign::BottomRight: return TextAlign::BottomLeft;
    default: return align;
  }
}

// Swapping twice gives back what there was, so the way back to a left-to-right language needs no record.
void SwapSides(Object& object) {
  const Vec2 min = object.AnchorMin();
  const Vec2 max = object.AnchorMax();
  // The new left edge is one minus the old right edge, which keeps min at or below max: anchors
  // from 0.1 to 0.4 become 0.6 to 0.9.
  object.SetAnchors({1 - max.x, min.y}, {1 - min.x, max.y});
  object.SetPivot({1 - object.Pivot().x, object.Pivot().y});
  // With the pivot mirrored as well, a change of sign keeps the same distance on the other side:
  // 20 becomes -20.
  object.SetAnchoredPosition({-object.AnchoredPosition().x, object.AnchoredPosition().y});
  if (const Ref<Text> label = object.Get<Text>()) label->SetAlign(Mirrored(label->Align()));
}

void ReverseChildren(Object& object) {
  std::vector<Ref<Object>> children;
  for (int i = 0; i < object.ChildCount(); ++i) children.push_back(object.Child(i));
  // Moving each child to the front in its old order reverses them: A B C becomes B A C and then C
  // B A. The list is copied beforehand because the indices shift with every move.
  for (int i = 0; i < std::ssize(children); ++i) children[i]->SetSiblingIndex(0);
}

}  // namespace

bool IsRightToLeftLanguage(std::string_view code) {
  constexpr std::array<std::string_view, 4> kRightToLeft = {"AR", "HE", "FA", "UR"};
  // The match is exact, so "ar" or "AR-EG" would count as left to right.
  return std::ranges::find(kRightToLeft, code) != kRightToLeft.end();
}

bool CurrentLanguageIsRightToLeft() {
  const Ref<LocalizationDictionary> dictionary = Localization::Instance().Dictionary();
  return dictionary && IsRightToLeftLanguage(dictionary->CurrentLanguage().Get());
}

ZEMBREL_COMPONENT(RtlMirror);

void RtlMirror::Describe(Fields<RtlMirror>& f) { f.Add(FIELD(of)).Add(FIELD(turn)).Add(FIELD(mirrored)); }

void RtlMirror::OnCreate() {
  const Ref<services::LocalizationDictionary> dictionary = services::Localization::Instance().Dictionary();
  if (!dictionary) {
    // Made before the texts, as the loading screen is: it turns with the first language and every later one.
    services::Localization::Instance().TextsChanged().Subscribe(this,
                                                                [this] { Apply(CurrentLanguageIsRightToLeft()); });
    return;
  }
  dictionary->CurrentLanguage().Subscribe(this,
                                          [this](const std::string& code) { Apply(IsRightToLeftLanguage(code)); });
}

void RtlMirror::Apply(bool rightToLeft) {
  // A change from AR to HE must leave the object alone, since a second flip would turn it back.
  if (rightToLeft == mirrored) return;
  mirrored = rightToLeft;
  Flip();
}

void RtlMirror::OnChildrenChanged() { PlaceNewChildren(); }

void RtlMirror::PlaceNewChildren() {
  // The moves below can raise OnChildrenChanged again, and placing stops that inner call. Only
  // rows need this, because their order lies in the sibling indices.
  if (placing || of == MirrorOf::Self || !Get<RowLayout>()) return;
  const Finally done([this] { placing = false; });
  placing = true;
  Object& object = GetObject();
  if (mirrored) {
    std::vector<Ref<Object>> added;
    for (int i = 0; i < object.ChildCount(); ++i) {
      if (std::ranges::find(known, object.Child(i).Get()) == known.end()) added.push_back(object.Child(i));
    }
    // The newest child ends up first: C B A with D and E added becomes E D C B A, the mirror of A
    // B C D E.
    for (const Ref<Object>& child : added) child->SetSiblingIndex(0);
  }
  // Built anew so that removed children drop out. The pointers are only compared, never followed.
  known.clear();
  for (int i = 0; i < object.ChildCount(); ++i) known.push_back(object.Child(i).Get());
}

void RtlMirror::Flip() {
  Object& object = GetObject();
  if (turn) {
    // About the icon's own middle, so that the button stays where it is.
    const Ref<Object> icon = object.Find("Icon");
    Object& turned = icon ? *icon : object;
    turned.SetLocalScale(turned.LocalScale() * Vec3(-1, 1, 1));
  }
  if (of == MirrorOf::Self) return SwapSides(object);
  if (const Ref<RowLayout> row = Get<RowLayout>()) {
    // Keeps the reordering from being taken for the arrival of new children.
    placing = true;
    ReverseChildren(object);
    placing = false;
    known.clear();
    for (int i = 0; i < object.ChildCount(); ++i) known.push_back(object.Child(i).Get());
    return;
  }
  if (const Ref<GridLayout> grid = Get<GridLayout>()) return grid->SetFromRight(!grid->FromRight());
  for (int i = 0; i < object.ChildCount(); ++i) SwapSides(*object.Child(i));
}

}  // namespace zembrel::services
