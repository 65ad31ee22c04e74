#include <atomic>
#include <latch>
#include <thread>

#include "minigames/droviq/events.h"
#include "minigames/droviq/singleton.h"
#include "support/world_test.h"

namespace zembrel::minigames::droviq {
namespace {

using testing::Each;
using testing::ElementsAre;
using DroviqEvents = WorldTest;

template <class T>
void Listen(IEventBus& bus, std::vector<std::string>& heard, std::string name) {
  bus.Register(HandlerKey(&heard), std::function<void(const T&)>([&heard, name](const T&) { heard.push_back(name); }));
}

// The coin levels', the hammer's and the temple's events travel as the game's others do: handed, with what their
// publisher wrote into them, to the handlers of every bus inside `Publish`.
TEST_F(DroviqEvents, EachEventReachesTheHandlersOfEveryBusWithWhatItsPublisherWrote) {
  EventBus publisher;
  EventBus listener;
  std::vector<std::string> heard;
  Listen<OnCoinLevelBoxDestroy>(listener, heard, "box");
  Listen<OnCoinLevelGamePanelInitCompleted>(listener, heard, "panel");
  Listen<OnCoinItemClicked>(listener, heard, "coin");
  Listen<OnCoinLevelItemGenerateCompleted>(listener, heard, "items");
  Listen<OnPlayOldShrineAnimationEvent>(listener, heard, "shrine");
  int hammers = -1;
  listener.Register(HandlerKey(&hammers), std::function<void(const OnHammerCountChangedEvent&)>(
                                              [&](const OnHammerCountChangedEvent& event) { hammers = event.count; }));

  publisher.Publish(OnCoinLevelBoxDestroy{});
  publisher.Publish(OnCoinLevelGamePanelInitCompleted{});
  publisher.Publish(OnCoinItemClicked{});
  publisher.Publish(OnCoinLevelItemGenerateCompleted{});
  publisher.Publish(OnPlayOldShrineAnimationEvent{});
  publisher.Publish(OnHammerCountChangedEvent{.count = 4});

  EXPECT_THAT(heard, ElementsAre("box", "panel", "coin", "items", "shrine"));
  EXPECT_EQ(hammers, 4);
}

// The state is the owner's, not the last event's: a write changes it silently, a publication tells the listeners
// after it has changed, and an event published by hand changes nothing.
TEST_F(DroviqEvents, TheGameStateIsItsOwnersAndAnEventAloneDoesNotChangeIt) {
  EventBus bus;
  GameStates states;
  std::vector<std::pair<GameState, GameState>> heard;
  bus.Register(HandlerKey(&heard),
               std::function<void(const OnGameStateChangedEvemt&)>(
                   [&](const OnGameStateChangedEvemt& event) { heard.emplace_back(event.state, states.Current()); }));
  EXPECT_EQ(states.Current(), GameState::BeforeStart);
  states.Publish(bus, GameState::Start);
  states.Write(GameState::Freeze);
  bus.Publish(OnGameStateChangedEvemt{GameState::Victory});
  EXPECT_EQ(states.Current(), GameState::Freeze);
  EXPECT_THAT(heard, ElementsAre(std::pair{GameState::Start, GameState::Start},
                                 std::pair{GameState::Victory, GameState::Freeze}));
}

struct Catalogue : Singleton<Catalogue> {
  Catalogue() { ++made; }
  static inline std::atomic<int> made = 0;
};

// Threads that ask for it at once all get the one instance, and it is made only once, on the first use.
TEST(DroviqSingleton, ThreadsThatAskAtOnceShareOneInstanceMadeOnTheFirstUse) {
  EXPECT_EQ(Catalogue::made, 0);
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const Catalogue*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &Catalogue::Instance();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(seen, Each(&Catalogue::Instance()));
  EXPECT_EQ(Catalogue::made, 1);
}

}  // namespace
}  // namespace zembrel::minigames::droviq
