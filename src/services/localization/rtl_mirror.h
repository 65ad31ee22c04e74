#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/scene.h"

namespace zembrel::services {

// Whether the language, by its code ("AR"), is written from right to left.
bool IsRightToLeftLanguage(std::string_view code);
// Whether the language now chosen is; false while none is loaded.
bool CurrentLanguageIsRightToLeft();

enum class MirrorOf { Children, Self };
constexpr std::string_view EnumNames(MirrorOf) { return "children self"; }

// Turns a part of a screen round for a language written from right to left, and back for one that is not, so that
// every screen follows one rule. Put it where the order runs across: a row of tabs, a list row, a top bar. What it
// leaves alone keeps its own order, as the board, the pieces and numbers do.
//
//   of     children (the default): a row layout's children come in reverse order, also those that it is given later,
//          which go first; a grid fills its rows from the
//          right, the children that come later too; any other object's children swap left and right (anchors,
//          pivot, position and the alignment of their labels).
//          self: the object itself swaps left and right in its parent.
//   turn   (false) also faces its child "Icon" the other way, as an arrow must; the object itself if it has none.
class RtlMirror : public Component {
 public:
  static void Describe(Fields<RtlMirror>& f);

  bool IsMirrored() const { return mirrored; }

 private:
  void OnCreate() override;
  void OnChildrenChanged() override;
  void Apply(bool rightToLeft);
  void Flip();
  // A row turned round takes a child added later at its front.
  void PlaceNewChildren();

  MirrorOf of = MirrorOf::Children;
  bool turn = false;
  // A field, so that a copy of a live tree knows that it was turned round already.
  bool mirrored = false;
  std::vector<const Object*> known;  // the row's children as it last placed them
  bool placing = false;
};

}  // namespace zembrel::services
