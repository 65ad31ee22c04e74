// The rate pop-up's row of stars, tapped star by star.
#include "engine/canvas/image.h"
#include "minigames/spindrel/panels.h"
#include "support/engine/engine_test.h"

namespace zembrel::spindrel {
namespace {

using RateStars = test::EngineTest;

// Taps stars through the rate group's click handler and compares the rating, the row's sprites and
// what a subscriber of onRate hears. The taps run in sequence on one row, so each starts from the
// stars the one before left filled.
TEST_F(RateStars, ATapFillsTheStarsUpToTheOneTappedAndTellsTheRatingItGives) {
  // The template closes the pop-up with the first rating.
  const Ref<Object> row = Build(R"(<Object name="Stars">
    <spindrel.RateGroup checkStateSprite="star" onRate="Card:Dismiss"/>
    <Image name="Star1" sprite="star_empty"/><Image name="Star2" sprite="star_empty"/>
    <Image name="Star3" sprite="star_empty"/><Object name="Card"><spindrel.RatePanelController/></Object></Object>)");
  Frames(2);
  const Ref<RateGroup> group = row->Get<RateGroup>();
  std::vector<int> heard;
  group->onRate.Subscribe(group.Get(), [&](int rate) { heard.push_back(rate); });
  // Taken before any tap, so it stands for an unfilled star; a star with another sprite counts as
  // filled.
  const Sprite empty = row->Find("Star1")->Get<Image>()->GetSprite();
  const auto filled = [&] {
    std::string stars;
    for (const char* name : {"Star1", "Star2", "Star3"}) {
      stars += row->Find(name)->Get<Image>()->GetSprite() == empty ? '.' : '*';
    }
    return stars;
  };
  const struct {
    const char* tapped;
    int rate;
    const char* stars;
  } taps[] = {{"Star3", 3, "***"}, {"Star1", 1, "*.."}, {"Star2", 2, "**."}};
  // Going from three stars to one shows that a lower rating empties stars, and from one to two
  // that they fill again.
  for (const auto& tap : taps) {
    group->OnPointerClick(PointerEvent{.hit = row->Find(tap.tapped)});
    EXPECT_EQ(group->Rate(), tap.rate) << tap.tapped;
    EXPECT_EQ(filled(), tap.stars) << tap.tapped;
  }
  // What is no star gives no rating and tells nothing.
  group->OnPointerClick(PointerEvent{.hit = row->Find("Card")});
  EXPECT_EQ(group->Rate(), 2);
  EXPECT_THAT(heard, testing::ElementsAre(3, 1, 2));
  // The handler named in the template ran too, beside the subscriber added above.
  EXPECT_FALSE(row->Find("Card")->IsActive());
}

}  // namespace
}  // namespace zembrel::spindrel
