#pragma once

#include "engine/canvas/scroll_view.h"
#include "social/ui/core/list_item.h"

namespace zembrel::social {

// A copy of one row of a list, which stands at the list's bottom edge while that row is scrolled below it. The copy is
// a child of the scroll view's object, so a list that pins rows should clip in a viewport of its own.
class PinnedRow {
 public:
  struct Look {
    float offset;     // from the list's bottom edge up to the copy's
    float clipInset;  // how much of the viewport's bottom is clipped while the copy is shown
    float firstScale;
  };

  // Makes the copy on first use. The caller fills it.
  void Follow(const Ref<ScrollView>& scrollView, const Ref<BaseListItem>& listRow, Look newLook);
  // Hides the copy until the next `Follow`.
  void Release();
  // Shows or hides the copy to suit the scroll position. A copy at scale 0 is left alone.
  void Update(bool mayShow) const;

  Ref<BaseListItem> Copy() const { return copy; }

 private:
  bool IsRowBelow() const;
  void Show(bool show) const;

  Look look{};
  Ref<ScrollView> list;
  Ref<BaseListItem> row;
  Ref<BaseListItem> copy;
};

}  // namespace zembrel::social
