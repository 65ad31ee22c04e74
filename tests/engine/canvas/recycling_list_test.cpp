/*
 * Drives a list of numbers that shows many items with few row objects, and compares its active
 * rows as text. Each test fills the list's data, then scrolls, drags or edits it, and reads the
 * names and tops of the rows back through Rows. The view is 300 high and a row is 100 unless a
 * test sets it otherwise, so the expected positions can be worked out by hand. The list can also
 * run a change in the middle of a binding, to test edits that arrive while rows are being bound.
 */
#include <numeric>

#include "engine/async/wait.h"
#include "engine/canvas/recycling_list.h"
#include "widget_test.h"

namespace zembrel {
namespace {

// Names each row after its number. A number of 1000 or more is also the height of its row, plus 1000.
class NumberList : public RecyclingList {
 public:
  ListData<int> data{this};
  int made = 0;
  std::function<void()> afterNextBinding;

 private:
  std::shared_ptr<RowHolder> CreateViewsHolder(int itemIndex) override {
    ++made;
    return RecyclingList::CreateViewsHolder(itemIndex);
  }
  void UpdateViewsHolder(RowHolder& holder) override {
    const int number = data[holder.itemIndex];
    holder.root->SetName(std::to_string(number));
    // For example, 1040 gives a row 40 high.
    if (number >= 1000) holder.root->SetSize({100, number - 1000});
    // The exchange empties the member before the change runs, so rows bound by the change itself
    // do not start it again.
    if (afterNextBinding) std::exchange(afterNextBinding, {})();
  }
};
ZEMBREL_COMPONENT(NumberList);

class RecyclingListTest : public test::WidgetTest {
 protected:
  void ShowList(const std::string& fields = "") {
    Show(R"(<NumberList size="400 300" content="Rows" rowTemplate="Row" )" + fields +
         R"(><Image/><Object name="Rows"/><Image name="Row"/></NumberList>)");
    list = root->Get<NumberList>();
  }
  void Fill(int count) {
    std::vector<int> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0);
    list->data.ResetItems(numbers);
  }
  // "name@top" of the active rows, in sibling order.
  static std::string Rows(const Ref<Object>& view) {
    std::string text;
    for (const Ref<Object>& row : view->Find("Rows")->Children()) {
      // Rows lie at negative y below the top edge, so the sign is turned to give the distance from
      // the top.
      if (row->IsActive()) text += fmt::format("{}@{} ", row->Name(), RoundToInt(-row->AnchoredPosition().y));
    }
    return text;
  }

  Ref<NumberList> list;
};

TEST_F(RecyclingListTest, ShowsTenThousandItemsWithAHandfulOfRows) {
  ShowList(R"(spacing="10" padding="20 5 20 15")");
  Fill(10000);
  // The first row starts below the top padding of 5 and each next one 100 + 10 further down. The
  // width is 400 less 20 on either side.
  EXPECT_EQ(Rows(root), "0@5 1@115 2@225 ");
  EXPECT_EQ(list->VisibleRow(0)->root->Size(), Vec2(360, 100));
  SlowDrag({540, 900}, {0, 300});
  EXPECT_EQ(Rows(root), "2@-75 3@35 4@145 5@255 ");
  list->SetVerticalNormalizedPosition(0);
  // At the end the last row stops above the bottom padding: 185 + 100 + 15 = 300.
  EXPECT_EQ(Rows(root), "9997@-35 9998@75 9999@185 ");
  // The drag above had four rows in view at once, and no other position needed more.
  EXPECT_EQ(list->made, 4);

  Fill(2);
  EXPECT_EQ(Rows(root), "0@5 1@115 ");
  Fill(0);
  EXPECT_EQ(Rows(root), "");
}

TEST_F(RecyclingListTest, ChangesMoveOnlyTheRowsBelowThemInView) {
  ShowList();
  Fill(20);
  list->ScrollTo(5);
  // Each step works on the list the last one left. The first two turn the front into 50, 2, 3, 4,
  // yet row 5 stays at the top. Index 5 is then item 6, which shrinks to nothing, goes, and is
  // replaced by 52. The last step removes all but 50 and 2, so the view has to move.
  const std::pair<std::function<void()>, const char*> steps[] = {
      {[&] { list->data.InsertItems(0, {50, 51}); }, "5@0 6@100 7@200 "},
      {[&] { list->data.RemoveItems(1, 3); }, "5@0 6@100 7@200 "},
      {[&] { list->SetRowHeight(5, 0); }, "5@0 6@100 7@100 8@200 "},
      {[&] { list->data.RemoveItems(5, 1); }, "5@0 7@100 8@200 "},
      {[&] { list->data.InsertItems(5, {52}); }, "5@0 52@100 7@200 "},
      {[&] { list->data.RemoveItems(2, 17); }, "50@0 2@100 "},
  };
  for (const auto& [change, expected] : steps) {
    change();
    EXPECT_EQ(Rows(root), expected);
  }
  // Two items are left, so a range of two from index 1 runs past the end.
  EXPECT_THROW(list->RemoveItems(1, 2), InvalidArgument);
}

TEST_F(RecyclingListTest, HasArrivedWhenAWaitAsLongAsItsScrollEnds) {
  ShowList();
  Fill(100);
  // The last argument puts the top of row 50 halfway down the view, at 0.5 * 300 = 150.
  list->SmoothScrollTo(50, 0.05f, 0.5f);
  std::string seen;
  Delay(0.05f).OnDone([&] { seen = Rows(root); });
  Wait(0.1);
  EXPECT_EQ(seen, "48@-50 49@50 50@150 51@250 ");

  list->SmoothBringToView(60, 1, 20);
  // This second call does not divert the scroll under way: row 60 still arrives, 20 above the
  // lower edge, as 180 + 100 + 20 = 300.
  list->SmoothBringToView(0, 1);
  EXPECT_FALSE(list->IsAtRest());
  Wait(1);
  EXPECT_EQ(Rows(root), "58@-20 59@80 60@180 61@280 ");
}

TEST_F(RecyclingListTest, MeasuredRowsDoNotJoltTheViewWhenTheyComeInFromAbove) {
  ShowList(R"(measureRows="true")");
  list->data.ResetItems({1040, 1050, 1060, 1070, 1200, 1010, 1020, 1250, 1030, 1300, 1400});
  EXPECT_EQ(Rows(root), "1040@0 1050@40 1060@90 1070@150 1200@220 ");
  list->ScrollTo(9);
  SlowDrag({540, 1000}, {0, -200});
  // Row 1300 has moved by exactly the 200 of the drag, and the rows above it are stacked by their
  // own heights: 200 - 30 = 170 and 170 - 250 = -80.
  EXPECT_EQ(Rows(root), "1250@-80 1030@170 1300@200 ");
}

TEST_F(RecyclingListTest, BindingARowMayChangeTheList) {
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { list->data.RemoveItems(0, 1); }, "1@0 2@100 3@200 "},
      {[&] { list->data.ResetItems({}); }, ""},
      {[&] { list->data.ResetItems({7}); }, "7@0 "},
  };
  for (const char* fields : {"", R"(measureRows="true")"}) {
    for (const auto& [change, expected] : cases) {
      ShowList(fields);
      // Set before Fill, so the change comes while Fill's first row is being bound. What shows
      // afterwards must be the changed data, not the nine items of Fill.
      list->afterNextBinding = change;
      EXPECT_NO_THROW(Fill(9));
      EXPECT_EQ(Rows(root), expected) << fields;
    }
  }
}

TEST_F(RecyclingListTest, CatchesUpWhenShownAndItsCopyStartsEmpty) {
  ShowList();
  Fill(9);
  root->SetActive(false);
  list->data.ResetItems({7, 8});
  root->SetActive(true);
  EXPECT_EQ(Rows(root), "7@0 8@100 ");

  const Ref<Object> copy = root->Clone(screen->GetObject());
  // The copy shows only this item, so it did not take over the 7 and 8 of the original.
  copy->Get<NumberList>()->data.AppendItems({3});
  EXPECT_EQ(Rows(copy), "3@0 ");
}

}  // namespace
}  // namespace zembrel
