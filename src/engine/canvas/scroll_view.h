#pragma once

#include "engine/async/tween.h"
#include "engine/canvas/scroller.h"

namespace zembrel {

// Scrolls an object that is larger than its parent. The content's own position is the scroll position, so code may
// set or tween that too. For the fields, see `Scroller`.
//
//   <ScrollView name="List" content="Content">
//     <Image color="#0000"/><ClipMask/>
//     <ColumnLayout name="Content" anchor="fill-top" spacing="12" stretch="width">
//       <SizeToContent fit="height"/>
//     </ColumnLayout>
//   </ScrollView>
class ScrollView : public Scroller {
 protected:
  Vec2 ReadOffset() const override;
  void WriteOffset(Vec2 offset) override;
  Vec2 ContentSize() const override { return Content()->Size(); }
};

// From where it is to `to`; 1 is the top.
Tween TweenVerticalNormalizedPosition(const Ref<Scroller>& scroller, float to, float seconds);

}  // namespace zembrel
