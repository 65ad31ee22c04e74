/*
 * Checks that event buses, a service locator and scene singletons find, order and forget what is
 * registered with them. The bus tests compare what the handlers append to one vector, which shows
 * both who was called and in what order. The locator and singleton tests run frames after a
 * destruction, before they look for what was destroyed. Some expected results are log messages.
 */
#include <string>
#include <vector>

#include "minigames/kit/event_bus.h"
#include "minigames/kit/scene_singleton.h"
#include "minigames/kit/service_locator.h"
#include "support/engine/engine_test.h"

namespace zembrel::minigames {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Ping {
  int value = 0;
};
struct Pong {};

struct Listener {
  std::vector<std::string>* heard;
  std::string name;
  void OnPing(const Ping& ping) { heard->push_back(name + std::to_string(ping.value)); }
  void OnPingAgain(const Ping& ping) { heard->push_back(name + "again" + std::to_string(ping.value)); }
};

class KitTest : public test::EngineTest {};

// The handlers are registered through two buses, yet one publication on `first` reaches all three,
// in the order they were added. `Pong` has no handler and adds nothing.
TEST_F(KitTest, BusesShareOneBrokerAndDeliverInOrderOfRegistration) {
  std::vector<std::string> heard;
  Listener a{&heard, "a"}, b{&heard, "b"};
  EventBus first, second;
  first.Register(&a, &Listener::OnPing);
  second.Register(&b, &Listener::OnPing);
  first.Register(&a, &Listener::OnPingAgain);
  first.Publish(Ping{1});
  second.Publish(Pong{});
  EXPECT_THAT(heard, ElementsAre("a1", "b1", "aagain1"));
}

// A registration is matched by object and method together: removing b's absent `OnPingAgain`
// leaves the count at 4, while removing a's `OnPing` takes both duplicates, so 4 becomes 2.
TEST_F(KitTest, RemovingAHandlerEndsEachOfItsRegistrationsAndNoOther) {
  std::vector<std::string> heard;
  Listener a{&heard, "a"}, b{&heard, "b"};
  EventBus bus;
  bus.Register(&a, &Listener::OnPing);
  bus.Register(&a, &Listener::OnPing);
  bus.Register(&b, &Listener::OnPing);
  bus.Register(&a, &Listener::OnPingAgain);
  bus.Remove(&b, &Listener::OnPingAgain);  // never registered
  EXPECT_EQ(bus.RegistrationCount(), 4);
  bus.Remove(&a, &Listener::OnPing);
  bus.Publish(Ping{2});
  EXPECT_THAT(heard, ElementsAre("b2", "aagain2"));
  EXPECT_EQ(bus.RegistrationCount(), 2);
}

// The nested publication finishes before the outer one goes on. The first handler records 1,
// removes itself and publishes 5; the second, now alone, records 15, and then 11 for the outer
// ping.
TEST_F(KitTest, AHandlerMayRemoveItselfAndPublishWhileAPublicationIsHandedOut) {
  EventBus bus;
  std::vector<int> heard;
  const HandlerKey once(&heard, 1);
  bus.Register<Ping>(once, [&](const Ping& ping) {
    heard.push_back(ping.value);
    bus.Remove<Ping>(once);
    if (ping.value == 1) bus.Publish(Ping{5});
  });
  bus.Register<Ping>(HandlerKey(&heard, 2), [&](const Ping& ping) { heard.push_back(10 + ping.value); });
  bus.Publish(Ping{1});
  EXPECT_THAT(heard, ElementsAre(1, 15, 11));
}

TEST_F(KitTest, ABusThatIsClearedOrDestroyedLeavesNoListener) {
  std::vector<std::string> heard;
  Listener a{&heard, "a"};
  const int before = CallbackList::LiveCount();
  {
    EventBus bus;
    bus.Register(&a, &Listener::OnPing);
    bus.Register(&a, &Listener::OnPingAgain);
  }
  EventBus cleared;
  cleared.Register(&a, &Listener::OnPing);
  cleared.Clear();
  cleared.Publish(Ping{});
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_EQ(CallbackList::LiveCount(), before);
}

struct Counter {
  int count = 0;
};
class Board : public Component {};

// A second `Counter` replaces the first with an info message. Asking for the base class
// `Component` does not find the `Board`, and logs one error.
TEST_F(KitTest, TheLocatorServesExactTypesAndForgetsDestroyedComponents) {
  ServiceLocator locator;
  locator.AddService(std::make_shared<Counter>(Counter{1}));
  locator.AddService(std::make_shared<Counter>(Counter{2}));
  EXPECT_EQ(locator.GetService<Counter>()->count, 2);
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::Contains(testing::HasSubstr("已替换服务")));

  const Ref<Board> board = Object::Create("Board")->Add<Board>();
  locator.AddService(board);
  EXPECT_EQ(locator.GetService<Board>(), board.Get());
  EXPECT_EQ(locator.GetService<Component>(), nullptr);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("未找到服务")));

  board->GetObject().Destroy();
  Frames();
  EXPECT_EQ(locator.FindService<Board>(), nullptr);
  locator.Dispose();
  EXPECT_EQ(locator.Count(), 0);
}

// A task that goes on past the game's exit holds what it uses; the locator's `Dispose` no longer frees it under it.
TEST_F(KitTest, AHeldServiceOutlivesTheLocatorsDisposeAndOnlyPlainServicesAreHeld) {
  ServiceLocator locator;
  locator.AddService(std::make_shared<Counter>(Counter{3}));
  // This pointer only watches. After `Dispose`, `held` must be the last owner, so resetting it
  // expires `watch`; a share left in the locator would not.
  const std::weak_ptr<Counter> watch = locator.Hold<Counter>();
  std::shared_ptr<Counter> held = locator.Hold<Counter>();
  locator.Dispose();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->count, 3);
  held.reset();
  EXPECT_TRUE(watch.expired());

  // A component is added by `Ref`, and `Hold` gives null for it; the `Counter` went with
  // `Dispose`. Each miss logs an error, hence two.
  locator.AddService(Ref<Board>(Object::Create("Board")->Add<Board>()));
  EXPECT_EQ(locator.Hold<Board>(), nullptr);
  EXPECT_EQ(locator.Hold<Counter>(), nullptr);
  EXPECT_THAT(TakeLog(LogLevel::Error),
              ElementsAre(testing::HasSubstr("未找到服务"), testing::HasSubstr("未找到服务")));
}

class Helper : public SceneSingleton<Helper> {};

// The second helper's whole object is doomed while the first is current. After `ClearInstance`,
// `Instance` returns null rather than making a helper, until one is added by hand.
TEST_F(KitTest, ASceneSingletonKeepsTheFirstAndIsNotRemadeOnceCleared) {
  const Ref<Object> first = Object::Create("First");
  first->Add<Helper>();
  const Ref<Object> second = Object::Create("Second");
  second->Add<Helper>();
  EXPECT_EQ(&Helper::Instance()->GetObject(), first.Get());
  EXPECT_TRUE(second->IsDoomed());
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre(testing::HasSubstr("已存在，销毁")));

  Helper::ClearInstance();
  Frames();
  EXPECT_FALSE(first);
  EXPECT_EQ(Helper::Instance(), nullptr);
  TakeLog(LogLevel::Info);

  const Ref<Object> again = Object::Create("Again");
  again->Add<Helper>();
  EXPECT_EQ(&Helper::Instance()->GetObject(), again.Get());
}

TEST_F(KitTest, ASceneSingletonIsMadeWhenThereIsNone) {
  Helper* made = Helper::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetObject().Name(), "zembrel::minigames::(anonymous namespace)::Helper");
  EXPECT_EQ(Helper::Instance(), made);
}

}  // namespace
}  // namespace zembrel::minigames
