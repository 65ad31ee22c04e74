/*
 * Feeds a recycling list with random titles and plays two row movements on it when keys are
 * pressed. The walk swaps neighbours in the data step by step, while the rank-up moves a separate
 * copy across the list and meanwhile takes the item out and puts it back at its new index. Marks
 * are painted on row objects and not stored in the items, so binding a row again restores the
 * item's colour.
 */
#include "social/ui/leaderboards/recycled/basic_list_adapt.h"

#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "social/ui/leaderboards/recycled/rank_up_motion.h"

namespace zembrel::social {
namespace {

constexpr int kItemCount = 100;
constexpr int kTitleLimit = 100000;
constexpr float kFetchSeconds = 0.5f;
constexpr int kWalkingRow = 16;
constexpr float kScrollToWalkerSeconds = 1;
constexpr float kWaitForWalkerSeconds = 1.2f;
constexpr float kWalkStepSeconds = 0.2f;
constexpr float kWalkScrollSeconds = 0.1f;
constexpr float kMiddleOfView = 0.5f;
constexpr Color kMarked{1, 0, 0, 1};

void ShowTitle(const Object& row, int index, const std::string& title) {
  row.Find("TitleText")->Get<Text>()->SetText(fmt::format("{}#{}", index, title));
}

void Paint(const Object& row, Color color) { row.Find("BackgroundImage")->Get<Image>()->SetColor(color); }

}  // namespace

Task<> BasicListAdapt::RetrieveDataAndUpdate(int count) {
  co_await Delay(kFetchSeconds);
  std::vector<MyListItemModel> items(count);
  for (MyListItemModel& item : items) item.title = std::to_string(Shared<Random>().Range(0, kTitleLimit));
  data.AppendItems(items);
}

Task<> BasicListAdapt::SwapItemsWithAnimation(int sourceIndex, int targetIndex, float delayBetweenSteps) {
  // From 16 to 0 this takes 16 swaps, the last between rows 1 and 0. The order of the two
  // arguments does not matter, and equal ones do nothing.
  for (int index = std::max(sourceIndex, targetIndex); index > std::min(sourceIndex, targetIndex); --index) {
    std::swap(data.List().at(index), data.List().at(index - 1));
    data.NotifyListChanged();
    Mark(index - 1);
    SmoothScrollTo(index - 1, kWalkScrollSeconds, kMiddleOfView);
    co_await Delay(delayBetweenSteps, DestroyToken());
  }
}

void BasicListAdapt::OnFirstFrame() {
  Shared<Input>().OnKeyDown().Subscribe(this, [this](const std::string& key) { return OnKey(key); });
  RetrieveDataAndUpdate(kItemCount).Forget();
}

void BasicListAdapt::UpdateViewsHolder(RowHolder& holder) {
  MyListItemModel& item = data.List().at(holder.itemIndex);
  // The number is stored in the item, which keeps that title after it moves to another row.
  if (item.title.empty()) item.title = std::to_string(holder.itemIndex);
  Paint(*holder.root, item.color);
  ShowTitle(*holder.root, holder.itemIndex, item.title);
}

Task<> BasicListAdapt::OnKey(std::string key) {
  // The flag is taken last, so a refused key does not set it. With fewer than 100 items a drawn
  // index could lie past the end.
  if (!IsRunning() || data.Count() < kItemCount || std::exchange(isPlaying, true)) co_return;
  const Finally done([this] { isPlaying = false; });
  if (key == "d") co_await PlayRandomRankUp();
  if (key == "p") co_await PlayWalk();
}

Task<> BasicListAdapt::PlayRandomRankUp() {
  int start = 0;
  int end = 0;
  // Both start at 0, so at least one pair is drawn, and drawing goes on until the row would rise:
  // 40 to 70 is rejected, 70 to 40 accepted.
  while (end >= start) {
    start = Shared<Random>().Range(0, kItemCount);
    end = Shared<Random>().Range(0, kItemCount);
  }
  const CancellationToken token = DestroyToken();
  co_await rank_up::ScrollToStart(this, start, token);
  const MyListItemModel item = data[start];
  const Ref<Object> copy = rank_up::CopyRow(*this, start);
  Paint(*copy, kMarked);
  co_await rank_up::Lift(this, copy, start, token);
  data.RemoveItems(start, 1);
  const auto renumber = [copy, item](int index) { ShowTitle(*copy, index, item.title); };
  co_await rank_up::Travel(this, copy, start, end, renumber, token);
  // Since end is less than start, the removal has not shifted it: from 70 to 40, only the rows
  // after 70 moved up.
  data.InsertItems(end, {item});
  RefreshRows();
  Mark(end);
  co_await rank_up::Drop(this, copy, end, token);
  copy->Destroy();
}

Task<> BasicListAdapt::PlayWalk() {
  SmoothBringToView(kWalkingRow, kScrollToWalkerSeconds);
  // Longer than the scroll of 1 second, so the row has time to come into view before its first
  // step.
  co_await Delay(kWaitForWalkerSeconds, DestroyToken());
  co_await SwapItemsWithAnimation(kWalkingRow, 0, kWalkStepSeconds);
}

void BasicListAdapt::Mark(int index) const {
  if (const RowHolder* row = VisibleRow(index)) Paint(*row->root, kMarked);
}

ZEMBREL_COMPONENT(BasicListAdapt);

}  // namespace zembrel::social
