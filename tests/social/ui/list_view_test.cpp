/*
 * Checks two list views with rows that paint late: one has an object for each value, the other
 * only for the rows in view. Each row writes its index and value into its object's name, so the
 * names tell which refresh painted last.
 */
#include "social/ui/core/list_view.h"

#include "engine/canvas/canvas.h"
#include "support/engine/engine_test.h"

namespace zembrel::social {
namespace {

using testing::ElementsAre;

// Paints itself a few frames late, as a row that reads the database does.
class SlowRow : public ListItem<int> {
 public:
  void Refresh(int newIndex, const int& value) override {
    ListItem::Refresh(newIndex, value);
    Paint(value, RefreshToken()).Forget();
  }
  // The delay in frames is the value itself, so an old 9 would answer long after a new 1 if its
  // token were not cancelled.
  Task<> Paint(int value, CancellationToken token) {
    co_await DelayFrames(value, token);
    GetObject().SetName(fmt::format("{}:{}", Index(), value));
  }
};
ZEMBREL_COMPONENT(SlowRow);

class NumberList : public ScrollRectListView<int> {};
ZEMBREL_COMPONENT(NumberList);

class LongNumberList : public ListView<int> {};
ZEMBREL_COMPONENT(LongNumberList);

class Lists : public test::EngineTest {
 protected:
  std::vector<std::string> Painted(Ref<Object> content) {
    // Ten frames outlast the slowest value used here, 9.
    Frames(10);
    std::vector<std::string> names;
    for (const auto& row : content->GetAllInChildren<SlowRow>()) names.push_back(row->GetObject().Name());
    return names;
  }
};

TEST_F(Lists, RowsAreReusedAndALateAnswerNeverPaintsTheNextValue) {
  const auto root = Build(R"(<ScrollView content="Content">
    <NumberList itemTemplate="Spare" emptyState="Empty"/>
    <Object name="Content"/> <SlowRow name="Spare" active="false"/> <Object name="Empty" active="false"/>
  </ScrollView>)");
  const auto list = root->Get<NumberList>();
  list->Refresh({9, 8, 7});
  // Counted with three rows made, so that refilling the cleared list with three more must not
  // create an object.
  const int objects = World::Current().ObjectCount();
  list->Clear();
  EXPECT_TRUE(root->Find("Empty")->IsActive());
  list->Refresh({1, 2, 3});
  EXPECT_FALSE(root->Find("Empty")->IsActive());
  EXPECT_EQ(World::Current().ObjectCount(), objects);

  // Removing a row leaves the others their old indices, 1 and 2; the Refresh() further down
  // numbers them from 0.
  list->Remove(0);
  EXPECT_THAT(Painted(list->Content()), ElementsAre("1:2", "2:3"));
  list->Refresh();
  list->GetItem(0)->Clone();
  EXPECT_THAT(Painted(list->Content()), ElementsAre("0:2", "1:3", "0:2"));
}

TEST_F(Lists, ALongListHasObjectsOnlyForTheRowsInView) {
  const auto root = Build(R"(<LongNumberList content="Content" rowTemplate="Spare" size="400 250">
    <Object name="Content" anchor="fill"/> <SlowRow name="Spare" active="false"/>
  </LongNumberList>)",
                          Canvas::Create()->GetObject());
  const auto values = std::make_shared<std::vector<int>>(1000, 1);
  root->Get<LongNumberList>()->Refresh(values);
  root->Get<LongNumberList>()->Append(2, true);
  root->Get<LongNumberList>()->SetNormalizedPosition(0);
  EXPECT_THAT(Painted(root), ElementsAre("998:1", "999:1", "1000:2"));
  // The list works on the caller's vector and not on a copy, so the appended value shows up here.
  EXPECT_EQ(values->back(), 2);
}

}  // namespace
}  // namespace zembrel::social
