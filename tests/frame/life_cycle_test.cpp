/*
 * Pins down when objects are initialised, refreshed and disposed, for singletons, cached classes
 * and components alike. The shared pattern is that `Init` runs once and a refresh runs once until
 * `RefreshOnNextUse` arms it again, which by itself runs nothing. The test classes record or count
 * their hooks, so a surplus call fails as clearly as a lacking one. The last test covers the log,
 * whose output depends on the scene's debug switch.
 */
#include "frame/life_cycle.h"

#include "frame/my_log.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;
using LifeCycle = test::EngineTest;

// Records its hooks; its `Init` asks for itself, as a service that loads through its own `Its` does.
class Journal : public Singleton<Journal> {
 public:
  std::vector<std::string> calls;
  Journal* seenFromInit = nullptr;

 protected:
  void Init() override {
    calls.push_back("Init");
    seenFromInit = &Its();
  }
  void RefreshSingleton() override { calls.push_back("RefreshSingleton"); }
};

TEST_F(LifeCycle, ASingletonInitialisesOnceAndRefreshesOncePerReArm) {
  // Arming a singleton that does not exist yet must not create it.
  Singleton<Journal>::RefreshOnNextUse();
  EXPECT_FALSE(Singleton<Journal>::Exists());

  Journal& journal = Journal::Its();
  // `Init` calls `Its` itself, so the instance must be reachable before `Init` runs; otherwise the
  // nested call would create another one or never end.
  EXPECT_EQ(journal.seenFromInit, &journal);
  // The nested `Its` inside `Init` causes no refresh of its own: there is one, and it comes after
  // `Init`.
  EXPECT_THAT(journal.calls, ElementsAre("Init", "RefreshSingleton"));
  EXPECT_EQ(journal.ThisId(), "");

  Journal::Its();
  EXPECT_THAT(journal.calls, ElementsAre("Init", "RefreshSingleton"));

  Journal::RefreshOnNextUse();
  // The refresh happens inside this call and on the same object, so references held elsewhere stay
  // valid.
  EXPECT_EQ(&Journal::Its(), &journal);
  Journal::Its();
  EXPECT_THAT(journal.calls, ElementsAre("Init", "RefreshSingleton", "RefreshSingleton"));
}

class Cached : public MyCachedClass {
 public:
  std::vector<std::string> calls;

 protected:
  void Init() override { calls.push_back("Init"); }
  void Refresh() override { calls.push_back("Refresh"); }
  void Dispose() override { calls.push_back("Dispose"); }
};

TEST_F(LifeCycle, ACachedObjectRefreshesOnceUntilReArmedAndDisposesAfterInitialising) {
  Cached never;
  // Disposing an object that was never used first initialises and refreshes it, so `Dispose` can
  // rely on what `Init` sets up.
  never.TryDispose();
  EXPECT_THAT(never.calls, ElementsAre("Init", "Refresh", "Dispose"));
  EXPECT_TRUE(never.IsInited());
  EXPECT_TRUE(never.IsRefreshed());

  Cached used;
  used.TryInit();
  used.TryRefresh();
  used.TryRefresh();
  // The second `TryRefresh` above did nothing; after this line the next one runs the hook again.
  used.RefreshOnNextUse();
  used.TryRefresh();
  EXPECT_THAT(used.calls, ElementsAre("Init", "Refresh", "Refresh"));

  // Ids count up per kind, whatever other tests took before.
  const int first = std::stoi(never.ThisId().substr(2));
  // An id is a two-letter prefix and a number. If `never` has "mc7", then `used`, created next,
  // has "mc8".
  EXPECT_EQ(never.ThisId().substr(0, 2), "mc");
  EXPECT_EQ(used.ThisId(), "mc" + std::to_string(first + 1));
}

class Counting : public MyCachedMono {
 public:
  int inits = 0;
  int refreshes = 0;

 protected:
  void Init() override { ++inits; }
  void Refresh() override { ++refreshes; }
};

class Service : public BehaviourSingleton<Service> {};

TEST_F(LifeCycle, AComponentInitialisesOnceByNameOrOnItsFirstFrame) {
  const Ref<Object> early = Object::Create("Early");
  const Ref<Counting> byName = early->Add<Counting>();
  // Initialising by name also brings the first refresh, before any frame has run.
  EXPECT_TRUE(byName->Invoke("TryInit"));
  EXPECT_EQ(byName->inits, 1);
  EXPECT_EQ(byName->refreshes, 1);
  EXPECT_EQ(byName->ThisId().substr(0, 2), "mm");

  const Ref<Counting> onFrame = Object::Create("Late")->Add<Counting>();
  EXPECT_EQ(onFrame->inits, 0);
  Frames(1);
  // The frame does not initialise a second time what was already initialised by name.
  EXPECT_EQ(byName->inits, 1);
  EXPECT_EQ(onFrame->inits, 1);

  EXPECT_TRUE(onFrame->Invoke("RefreshOnNextUse"));
  EXPECT_TRUE(onFrame->Invoke("TryRefresh"));
  EXPECT_EQ(onFrame->refreshes, 2);
}

TEST_F(LifeCycle, ABehaviourSingletonRegistersWhenCreatedAndIsFoundAgainAfterItsDestruction) {
  EXPECT_FALSE(Service::Its());
  const Ref<Service> first = Object::Create("First")->Add<Service>();
  const Ref<Service> second = Object::Create("Second")->Add<Service>();
  EXPECT_EQ(Service::Its(), second);  // the one created last registered itself

  second->GetObject().Destroy();
  // The destruction takes effect with the frame, so `Its` is asked after it.
  Frames(1);
  // `first` was displaced when `second` registered, but it still lives and is found again. Once it
  // is gone too, `Its` gives null instead of creating a component.
  EXPECT_EQ(Service::Its(), first);
  EXPECT_TRUE(first->IsInited());
  first->GetObject().Destroy();
  Frames(1);
  EXPECT_FALSE(Service::Its());
}

TEST_F(LifeCycle, OnlyErrorsAreLoggedWithoutDebuggingAndPrintedLinesAreNumbered) {
  Shared<roads::StartScene>().useDebug = false;
  MyLog::Info("quiet info");
  MyLog::Warn("quiet warning");
  MyLog::Error("loud error");
  // Other lines may stand at these levels, so the test looks for its own words and does not demand
  // an empty log.
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::Not(testing::Contains(testing::HasSubstr("quiet"))));
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Not(testing::Contains(testing::HasSubstr("quiet"))));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("loud error"));

  Shared<roads::StartScene>().useDebug = true;
  MyLog::Warn("now heard");
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre("now heard"));

  print(0);
  print("any", {"a", "b"});
  EXPECT_THAT(TakeLog(LogLevel::Info), ElementsAre("次序< 1 >", "次序< 2 >   a , b"));
}

}  // namespace
}  // namespace zembrel::frame
