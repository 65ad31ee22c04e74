/*
 * Shows one week's podium and list, and animates a climb in rank and the change from one week to
 * the next. Podium members keep a hidden row in the list, so a row's child index is its rank less
 * one; scrolling, sliding and climbing all count on that. A climb rearranges rows that `Show` has
 * already filled. The change of weeks notes where the items of both boards rest, moves them, and
 * puts them back however it ends.
 */
#include "social/game/weekly/week_board.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/layout_group.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/scene/object_tweens.h"
#include "services/localization/localization.h"
#include "shell/animation/rank_scroll.h"
#include "social/game/weekly/weekly_master_leaderboard_anim.h"
#include "social/ui/core/display_text.h"
#include "social/ui/leaderboards/lists/podium_slots.h"

namespace zembrel::social {
namespace {

constexpr int kLastSlidingRank = 10;
constexpr float kSlideSeconds = 0.6f;
constexpr float kSlideInterval = 0.1f;
constexpr float kPauseBetweenWeeks = 0.2f;
constexpr int kPodiumStaggerMs = 120;

// A podium slot with the game's own caption.
class UserMasterLeaderbaordItem_new : public UserMasterLeaderboardItem {
  std::string ScoreText(int value) const override {
    return ToRTLString(
        fmt::format("{}: {}", services::Localization::Instance()["leaderboardsElementScoreText"], value));
  }
};

// The items of a board while the weeks change over.
class Slide {
 public:
  // Takes the present positions as the places to return to, so it must be built before anything
  // moves the items.
  explicit Slide(const std::vector<Ref<Object>>& objects) {
    for (const Ref<Object>& object : objects) items.push_back({object, object->LocalPosition().x});
  }

  // Until the last item has set off.
  float StaggerSeconds() const { return kSlideInterval * static_cast<float>(items.size()); }

  // Offsets are from each item's place. Ends when the last has arrived.
  Task<> Play(float fromOffset, float toOffset, Ease ease, CancellationToken token) const {
    std::vector<Task<>> slides;
    for (const auto& [object, x] : items) {
      // The number of slides so far is the item's index: the third sets off after 0.2 seconds.
      const float delay = kSlideInterval * static_cast<float>(slides.size());
      // Done at once, not after the delay, so that an item coming in waits off the screen for its
      // turn.
      SetX(*object, x + fromOffset);
      const Tween move = TweenX(object, Space::Local, x + toOffset, kSlideSeconds);
      slides.push_back(move.SetEase(ease).SetDelay(delay).KillOn(token).AsTask());
    }
    return WhenAll(slides);
  }

  void PutBack() const {
    for (const auto& [object, x] : items) {
      if (object) SetX(*object, x);
    }
  }

 private:
  struct Item {
    Ref<Object> object;
    float x;
  };

  static void SetX(Object& object, float x) {
    const Vec3 position = object.LocalPosition();
    object.SetLocalPosition({x, position.y, position.z});
  }

  std::vector<Item> items;
};

}  // namespace

Ref<ListItem<UserLeaderboardInfoEx>> WeeklyEventListView::Append(const UserLeaderboardInfoEx& value) {
  const auto row = WeeklyUserLeaderboardListViewEx::Append(value);
  // The count includes the new row, so the first one to show is the one just after the podium.
  row->GetObject().SetActive(Count() > kPodiumSize);
  return row;
}

void WeeklyLeaderboardView::FillList(const std::vector<UserLeaderboardInfoEx>& entries) {
  WeeklyUserLeaderboardViewEx::FillList(entries);
  // No error: every group on a new service is this small.
  if (std::ssize(entries) < kPodiumSize) LogInfo("{}", kRefreshError);
}

void WeekBoard::Describe(Fields<WeekBoard>& f) {
  f.Add(FIELD(masterLeaderboardView)).Add(FIELD(leaderboardView)).Add(FIELD(fewPlayers)).Add(FIELD(centerItem));
}

void WeekBoard::OnCreate() {
  // The list asks at the moment it needs to know, and so sees the flag that
  // `PlayRankUpBelowPodium` sets.
  leaderboardView->List().As<WeeklyEventListView>()->getAnimationState = [this] { return isClimbing; };
  FitListToWholeRows();
}

float WeekBoard::RowPitch() const {
  const Ref<ColumnLayout> column = Scroll()->Content()->Get<ColumnLayout>();
  // The spare row stands for all the others, so it must be as tall as they are.
  return centerItem->GetObject().Size().y + (column ? column->Spacing() : 0);
}

void WeekBoard::FitListToWholeRows() const {
  // A rectangle may change before the fields are set.
  if (!leaderboardView || !centerItem || !leaderboardView->List() || !Scroll()) return;
  const Ref<Object> list = leaderboardView->GetObject();
  const Ref<ColumnLayout> column = Scroll()->Content()->Get<ColumnLayout>();
  const float pitch = RowPitch();
  if (!column || pitch <= 0 || GetObject().Size().y <= 0) return;
  // Kept from the first fitting, because the top edge is moved below. Measured again, it would
  // include the earlier cut.
  if (!listTop) listTop = list->OffsetMax().y;
  const float padding = column->Padding()[1] + column->Padding()[3];
  const float room = GetObject().Size().y + *listTop - list->OffsetMin().y;
  // The last row has no spacing after it, hence the spacing added to the room. With room 1050,
  // spacing 10, padding 20 and pitch 110, 1040 / 110 gives 9 rows, which take 990 - 10 + 20 = 1000
  // and leave 50 spare. If not even one row fits, the list keeps its full height.
  const float rows = std::floor((room + column->Spacing() - padding) / pitch);
  const float spare = rows < 1 ? 0 : room - (rows * pitch - column->Spacing() + padding);
  list->SetOffsets(list->OffsetMin(), {list->OffsetMax().x, *listTop - spare});
}

void WeekBoard::Show(const WeeklyGroup& group) {
  masterLeaderboardView->SetLeaderboardData(group);
  masterLeaderboardView->Refresh();
  leaderboardView->SetLeaderboardData(group);
  leaderboardView->Refresh();
  fewPlayers->SetActive(std::ssize(group) <= kPodiumSize);
}

void WeekBoard::MoveViewToCurrentRanking(int rank) const {
  const Ref<Object> content = Scroll()->Content();
  if (rank <= kPodiumSize || rank > content->ChildCount()) return;
  // The position is read right below, and the rows may just have been filled or reordered.
  ForceLayout(content);
  const Ref<Object> row = content->Child(rank - 1);
  const float depth = -(row->LocalPosition().y + row->LocalRect().Center().y);
  const float pitch = RowPitch();
  // A row 1155 deep in a view 600 high gives 855; at a pitch of 110 that is 7.8 rows, rounded to
  // 8, an offset of 880. Rows near the top would give a negative offset, hence the limit.
  const float centred = std::max(0.0f, depth - Scroll()->GetViewport()->Size().y / 2);
  // A whole row at the top, as at the list's two ends.
  Scroll()->SetOffset({0, pitch > 0 ? std::round(centred / pitch) * pitch : centred});
}

void WeekBoard::ScrollToTop() const { Scroll()->SetOffset(Vec2(0)); }

void WeekBoard::SetScrollable(bool value) const { Scroll()->SetVertical(value); }

std::vector<Ref<Object>> WeekBoard::SlidingItems() const {
  const Ref<Object> content = Scroll()->Content();
  ForceLayout(content);
  std::vector<Ref<Object>> items{masterLeaderboardView->GetObject()};
  for (int index = kPodiumSize; index < std::min(kLastSlidingRank, content->ChildCount()); ++index) {
    items.push_back(content->Child(index));
  }
  // Inactive extras are left out, as each item in the list takes up a step of the stagger.
  for (const Ref<Object>& extra : {fewPlayers, leaderboardView->List()->HighlightItemClone()}) {
    if (extra && extra->IsActive()) items.push_back(extra);
  }
  return items;
}

Task<> WeekBoard::PlayRankUpBelowPodium(int lastRank, int rank, CancellationToken token) {
  isClimbing = true;
  // Clears the flag on cancellation or an error as well.
  const Finally done([this] { isClimbing = false; });
  const Ref<Object> content = Scroll()->Content();
  const auto ownRow = leaderboardView->List()->GetItem(rank - 1);
  centerItem->Refresh(lastRank - 1, ownRow->Data());
  centerItem.As<Highlightable>()->SetHighlight(true);
  // Puts the rows back in their order before the climb, and the loop then renumbers them. From 8
  // to 5, the own row goes from child 4 to child 7, the three that it overtook move up to children
  // 4 to 6 and read 5 to 7, and the own row reads 8.
  ownRow->GetObject().SetSiblingIndex(lastRank - 1);
  for (int passed = rank; passed <= lastRank; ++passed) ShowRank(content->Child(passed - 1), passed);
  MoveViewToCurrentRanking(lastRank);
  co_await shell::PlayScrollAnim(Scroll(), centerItem->GetObject(), lastRank, rank, ShowRank, token);
  // The pinned copy was filled while the own row stood at its old rank.
  const auto list = leaderboardView->List();
  if (const Ref<Object> pinned = list->HighlightItemClone()) ShowRank(pinned, list->HighlightIndex() + 1);
}

Task<> WeekBoard::PlayRankUpOntoPodium(int rank) {
  const std::vector slots = masterLeaderboardView->Slots();
  // Goes from the lowest place to the first, and only the player's slot is told that it is his.
  // The animations are started but not awaited, so the task ends once the first place has been
  // started.
  for (int place = static_cast<int>(slots.size()); place >= 1; --place) {
    slots[place - 1]->Get<WeeklyMasterLeaderboardAnim>()->PlayTopItemsInitAnimation(place == rank);
    if (place > 1) co_await DelayMs(kPodiumStaggerMs);
  }
}

Task<> PlayChangeWeekAnim(Ref<WeekBoard> from, Ref<WeekBoard> to, std::function<void()> between,
                          CancellationToken token) {
  for (const Ref<WeekBoard>& board : {from, to}) {
    // The sliding items are the first rows, so both lists have to stand at the top, and stay
    // there.
    board->ScrollToTop();
    board->SetScrollable(false);
  }
  const Slide leaving(from->SlidingItems());
  const Slide coming(to->SlidingItems());
  // A cancelled run is tidied at once, because the boards may be filled anew in the same frame.
  const CancellationSource run = CancellationSource::Linked(token);
  // Captures copies, so the tidying does not depend on this coroutine's locals.
  const Subscription tidyUp = run.Token().Register([=] {
    leaving.PutBack();
    coming.PutBack();
    for (const Ref<WeekBoard>& board : {from, to}) {
      if (board) board->SetScrollable(true);
    }
  });
  // Locals are destroyed in reverse order, so this cancels the run while `tidyUp` is still
  // registered. That is how the tidying also happens after success or an error; declared before
  // `tidyUp`, it would come too late.
  const Finally end([run] { run.Cancel(); });

  const Task<> exit = leaving.Play(0, -kScreenWidth, Ease::InBack, token);
  // With 8 items this waits 0.8 + 0.2 = 1 second. The last sets off at 0.7 and needs 0.6 more, so
  // the exit is still under way and is awaited together with the entry below.
  co_await Delay(leaving.StaggerSeconds() + kPauseBetweenWeeks, token);
  between();
  to->GetObject().SetActive(true);
  // Or the layout that this has made due would take the waiting rows to their places.
  UpdateLayouts();
  co_await WhenAll(exit, coming.Play(kScreenWidth, 0, Ease::OutBack, token));
  // Keeps a cancelled run from switching off the old board, even if the killed tweens end without
  // an error.
  token.ThrowIfCancelled();
  from->GetObject().SetActive(false);
}

ZEMBREL_COMPONENT(UserMasterLeaderbaordItem_new);
ZEMBREL_COMPONENT(WeeklyEventListView);
ZEMBREL_COMPONENT(WeeklyLeaderboardView);
ZEMBREL_COMPONENT(WeekBoard);

}  // namespace zembrel::social
