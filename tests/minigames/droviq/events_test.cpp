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
void Listen(IEventBus& bus, std::vector<const void*>& heard) {
  bus.Register(HandlerKey(&heard),
               std::function<void(const T&)>([&heard](const T& event) { heard.push_back(&event); }));
}

// The coin levels', the hammer's and the temple's events travel as the game's others do: each is one shared object,
// handed to the handlers of every bus inside `Publish`, with what its publisher wrote into it.
TEST_F(DroviqEvents, EachCachedEventReachesTheHandlersOfEveryBusAsTheOneSharedObject) {
  EventBus publisher;
  EventBus listener;
  std::vector<const void*> heard;
  Listen<OnCoinLevelBoxDestroy>(listener, heard);
  Listen<OnCoinLevelGamePanelInitCompleted>(listener, heard);
  Listen<OnCoinItemClicked>(listener, heard);
  Listen<OnCoinLevelItemGenerateCompleted>(listener, heard);
  Listen<OnPlayOldShrineAnimationEvent>(listener, heard);
  int hammers = -1;
  listener.Register(HandlerKey(&hammers), std::function<void(const OnHammerCountChangedEvent&)>(
                                              [&](const OnHammerCountChangedEvent& event) { hammers = event.count; }));

  EventCache& cache = EventCache::Get();
  publisher.Publish(cache.OnCoinLevelBoxDestroy);
  publisher.Publish(cache.OnCoinLevelGamePanelInitCompleted);
  publisher.Publish(cache.OnCoinItemClicked);
  publisher.Publish(cache.OnCoinLevelItemGenerateCompleted);
  publisher.Publish(cache.OnPlayOldShrineAnimation);
  cache.OnHammerCountChanged.count = 4;
  publisher.Publish(cache.OnHammerCountChanged);

  EXPECT_THAT(heard, ElementsAre(&cache.OnCoinLevelBoxDestroy, &cache.OnCoinLevelGamePanelInitCompleted,
                                 &cache.OnCoinItemClicked, &cache.OnCoinLevelItemGenerateCompleted,
                                 &cache.OnPlayOldShrineAnimation));
  EXPECT_EQ(hammers, 4);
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
