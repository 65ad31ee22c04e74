#include <set>
#include <string>
#include <vector>

#include "minigames/kit/slot_states.h"
#include "support/engine/engine_test.h"

namespace zembrel::minigames {
namespace {

using testing::ElementsAreArray;

// The rules a game gives the bar, as sets of ids.
struct Rules {
  std::set<std::string> clearAlone;
  std::set<std::string> noArrivalMatch;
  std::set<std::string> noMatch;
};

class FakeItem : public Component {
 public:
  void PlayFlyIntoContainerBounceAnimation() {}
  Task<> PlayGoDownAnimation(float, float, float) { co_await NextFrame(); }
  std::string id;
  bool cleared = false;
};

// A slot whose moves take a frame each, with the rules of the test.
class FakeSlot : public Component {
 public:
  void Init(const Rules& r) {
    rules = r;
    machine.Init(this);
  }
  E_ContainerState GetContainerState() const { return machine.Current(); }
  void SwitchState(E_ContainerState state) { machine.SwitchState(state); }
  void Refresh() { machine.Refresh(); }
  Ref<FakeItem> Item() const { return item; }
  void SetItem(Ref<FakeItem> taken) { item = std::move(taken); }
  void ReleaseItem() { item = nullptr; }
  std::string GetItemKey() const { return item ? item->id : ""; }
  std::pair<Vec3, Vec3> GetMatchPositions() const { return {p1, p2}; }
  void SetMatchP1(Vec3 point) { p1 = point; }
  void SetMatchP2(Vec3 point) { p2 = point; }
  std::pair<Vec3, Vec3> DefaultMatchPoints() const { return {Vec3(0), Vec3(0)}; }
  Task<> PutItemIntoContainer(E_ItemAnimationType) { co_await NextFrame(); }
  Task<> PlayHighlightAnimation() { co_return; }
  void PlayHit() const {}
  void BounceDeeply() {}
  Task<> PlatformGoDown(float, float, float) { co_await NextFrame(); }
  Task<> Match() {
    co_await NextFrame();
    if (item) item->cleared = true;
    item = nullptr;
  }
  void StopArrival() {}

  static SlotTimings Timings() { return {}; }
  bool ClearsAlone(const std::string& key) const { return rules.clearAlone.contains(key); }
  bool MatchesAtRest(const std::string& key) const { return !rules.noMatch.contains(key); }
  bool MatchesOnArrival(const std::string& key) const {
    return !rules.noMatch.contains(key) && !rules.noArrivalMatch.contains(key);
  }
  void OnArrival(const Ref<FakeItem>& arriving) { ++arrivals; }
  void OnClearing(const Ref<FakeItem>& clearing) { ++clearings; }

  Ref<FakeSlot> previousContainer, nextContainer;
  Ref<Object> itemShadow;
  int animationDelay = 0;
  int matchOrder = 0;
  Ref<FakeItem> item;
  int arrivals = 0;
  int clearings = 0;

 private:
  void OnLateUpdate() override { machine.Update(); }
  void OnDestroy() override { machine.Stop(); }

  Rules rules;
  Vec3 p1{0}, p2{0};
  SlotMachine<FakeSlot> machine;
};

class SlotStatesTest : public test::EngineTest {
 protected:
  // Seven slots; each id lands in the first free one, `gap` seconds after the last. The bar as it has settled, "." for
  // an empty slot.
  std::string Play(const Rules& rules, const std::string& ids, double gap = 0.5) {
    std::vector<Ref<FakeSlot>> slots;
    for (int i = 0; i < 7; ++i) slots.push_back(Object::Create("Slot")->Add<FakeSlot>());
    for (int i = 0; i < 7; ++i) {
      if (i > 0) slots[i]->previousContainer = slots[i - 1];
      if (i < 6) slots[i]->nextContainer = slots[i + 1];
      slots[i]->Init(rules);
    }
    Frames(2);
    for (const char pick : ids) {
      const std::string id(1, pick);
      const auto free = std::ranges::find_if(slots, [](const auto& slot) { return !slot->Item(); });
      const Ref<FakeItem> item = Object::Create(id)->Add<FakeItem>();
      item->id = id;
      (*free)->item = item;
      (*free)->SwitchState(E_ContainerState::GetItem);
      Wait(gap);
    }
    Wait(2);
    std::string bar;
    for (const auto& slot : slots) {
      bar += slot->Item() ? slot->GetItemKey() : ".";
      arrivals += slot->arrivals;
      clearings += slot->clearings;
      slot->GetObject().Destroy();
    }
    Frames(1);
    return bar;
  }
  int arrivals = 0;
  int clearings = 0;
};

TEST_F(SlotStatesTest, EachGamesRulesDecideWhatClearsAndTheBarClosesUpBehindIt) {
  struct Case {
    Rules rules;
    std::string picks;
    std::string bar;
    int clearings;
    double gap = 0.5;
  };
  const std::vector<Case> cases = {
      {{}, "AAA", ".......", 3},
      {{}, "AAABA", "BA.....", 3},
      {{}, "ABA", "ABA....", 0},
      // A kind that never makes a three as it lands makes one once the three rest.
      {{.noArrivalMatch = {"A"}}, "AAAB", "B......", 3},
      // One that never makes a three stays, three of it or more.
      {{.noMatch = {"A"}}, "AAAA", "AAAA...", 0},
      // One that clears alone goes once it rests, and the items to its right move up.
      {{.clearAlone = {"X"}}, "BXCD", "BCD....", 1, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picks);
    arrivals = clearings = 0;
    EXPECT_EQ(Play(c.rules, c.picks, c.gap), c.bar);
    EXPECT_EQ(arrivals, static_cast<int>(c.picks.size()));
    EXPECT_EQ(clearings, c.clearings);
  }
}

// The one thing in the last slot that should clear alone cannot: it stays, and says so once.
TEST_F(SlotStatesTest, AnItemThatClearsAloneInTheLastSlotStaysWithOneError) {
  EXPECT_EQ(Play({.clearAlone = {"X"}}, "BCDEFGX"), "BCDEFGX");
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAreArray({testing::HasSubstr("cannot clear alone")}));
}

// A refresh makes an empty slot take its right neighbour's item without waiting to settle; a slot that holds an item,
// or one whose neighbour is empty, stays as it is.
TEST_F(SlotStatesTest, ARefreshedEmptySlotTakesItsNeighboursItemAtOnce) {
  const Ref<FakeSlot> left = Object::Create("Left")->Add<FakeSlot>();
  const Ref<FakeSlot> right = Object::Create("Right")->Add<FakeSlot>();
  left->nextContainer = right;
  right->previousContainer = left;
  left->Init({});
  right->Init({});
  Frames(2);
  left->Refresh();
  Frames(2);
  EXPECT_EQ(left->GetContainerState(), E_ContainerState::Vacant) << "nothing to take";

  left->animationDelay = 10'000;
  left->SwitchState(E_ContainerState::Vacant);
  right->item = Object::Create("A")->Add<FakeItem>();
  right->item->id = "A";
  right->SwitchState(E_ContainerState::Occupied);
  Wait(1);
  ASSERT_FALSE(left->Item()) << "an unsettled slot waits";
  right->Refresh();
  left->Refresh();
  Wait(1);
  EXPECT_EQ(left->GetItemKey(), "A");
  EXPECT_EQ(left->GetContainerState(), E_ContainerState::Occupied);
  EXPECT_FALSE(right->Item());
}

}  // namespace
}  // namespace zembrel::minigames
