#include <gtest/gtest.h>

#include "engine/render/draw_list.h"

namespace zembrel {
namespace {

// Three squares of 100 units, at x = 0, 200 and 400, each a thing of its own.
struct Squares {
  std::vector<Vec2> at{{0, 0}, {200, 0}, {400, 0}};
  std::vector<Color> colors{3, Color::White()};
  Color background = Color::Black();
  Rect clip{{0, 0}, kScreenSize};

  DrawList Draw() const {
    DrawList list;
    list.Clear(background);
    list.SetClip(clip);
    const Mesh square{Quad::FromRect({{0, 0}, {100, 100}})};
    for (size_t index = 0; index < at.size(); ++index) {
      list.SetThing(index + 1);
      list.Add(square, Affine{.origin = at[index]}, colors[index]);
    }
    return list;
  }
};

TEST(ChangedArea, IsTheBoxAroundWhatChangedOrTheWholeScreenWhenQuadsChangedPlaces) {
  const Squares before;
  const Rect whole{{0, 0}, kScreenSize};
  const std::pair<std::function<void(Squares&)>, std::optional<Rect>> cases[] = {
      {[](Squares&) {}, std::nullopt},
      {[](Squares& s) { s.at[1] = {250, 50}; }, Rect({200, 0}, {150, 150})},
      {[](Squares& s) { s.colors[2] = Color::Clear(); }, Rect({400, 0}, {100, 100})},
      {[](Squares& s) { s.at.push_back({600, 600}), s.colors.push_back(Color::White()); },
       Rect({600, 600}, {100, 100})},
      {[](Squares& s) { s.at.pop_back(), s.colors.pop_back(); }, Rect({400, 0}, {100, 100})},
      {[](Squares& s) { std::swap(s.at[0], s.at[1]); }, Rect({0, 0}, {300, 100})},
      {[](Squares& s) { s.clip = {{0, 0}, {250, 2000}}; }, Rect({200, 0}, {300, 100})},
      {[](Squares& s) { s.background = Color::White(); }, whole},
  };
  for (const auto& [change, expected] : cases) {
    Squares after = before;
    change(after);
    EXPECT_EQ(ChangedArea(before.Draw(), after.Draw()), expected);
  }

  // Two things that swap their places in the order of drawing may overlap.
  DrawList reordered;
  reordered.Clear();
  const Mesh square{Quad::FromRect({{0, 0}, {100, 100}})};
  for (const int thing : {2, 1, 3}) {
    reordered.SetThing(thing);
    reordered.Add(square, Affine{.origin = before.at[thing - 1]});
  }
  EXPECT_EQ(ChangedArea(before.Draw(), reordered), whole);
}

}  // namespace
}  // namespace zembrel
