#pragma once

#include "engine/canvas/scroll_view.h"

namespace zembrel {

// Makes the ScrollView on its object turn pages sideways. The active children of the content are the pages; it sizes
// them to the viewport and lines them up, the first at the left, or at the right for a screen that runs from the right.
//
// Fields: startingScreen (0), turnSeconds (0.3), fromTheRight (false).
class SnapPager : public Component, public IDragHandler {
 public:
  static void Describe(Fields<SnapPager>& f);

  int StartingScreen() const { return startingScreen; }
  int CurrentPage() const { return page.value_or(startingScreen); }
  int PageCount() const { return static_cast<int>(Pages().size()); }
  // Does nothing for a page that it does not have.
  void GoToScreen(int index);
  // Lines the pages up the other way at once, still showing the current one.
  void SetFromTheRight(bool value);

  bool WantsDrag(const PointerEvent& event) const override { return false; }
  void OnBeginDrag(const PointerEvent& event) override { dragging = true; }
  void OnDrag(const PointerEvent& event) override {}
  void OnEndDrag(const PointerEvent& event) override;

  // As soon as another page has been chosen, while it is still sliding in.
  Subject<int> onPageChanged;

 private:
  void OnCreate() override;
  void OnEnable() override { Settle(); }
  void OnDisable() override { dragging = false; }
  void OnLateUpdate() override;

  std::vector<Object*> Pages() const;
  float PageWidth() const;
  // Where a page stands in the line, counted from the left.
  int Slot(int index) const { return fromTheRight ? PageCount() - 1 - index : index; }
  Vec2 PageOffset() const { return {static_cast<float>(Slot(CurrentPage())) * PageWidth(), 0}; }
  // Lines the pages up and, unless it is on its way there, shows the current one.
  void Settle();

  int startingScreen = 0;
  float turnSeconds = 0.3f;
  bool fromTheRight = false;

  std::optional<int> page;
  bool dragging = false;
};

}  // namespace zembrel
