/*
 * Tests the registry of declared positions and the searches that pick a target from it. A search
 * talks to its caller through the global pool: its parameters go in under "job", the id and
 * "params", and the answer comes back under the same id with "done" and "result". The Search
 * helper runs the job on the test's own thread to check the choice of target, while the later
 * tests let a worker run it and check the hand-over and the release of threads.
 */
#include "frame/position_registry.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "frame/global.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

class FrameTargetSearch : public test::EngineTest {
 protected:
  Ref<Object> Place(const std::string& id, const std::string& group, Vec2 at) {
    const Ref<Object> object = Object::Create(id);
    // The object is moved first, because the declaration takes the position from it.
    object->SetWorldPosition(Vec3(at, 0));
    DeclareSinglePosInfo(id, group, object);
    return object;
  }
  // Returns the name of the object found, or "none" when the search is done but left no object.
  static std::string Search(SearchTargetParams params) {
    std::string job;
    StartAsyncJob(
        [&](const std::string& id) {
          job = id;
          Global::Its().ToPool("job" + id + "params", std::make_shared<SearchTargetParams>(params));
        },
        "");
    // Called directly, so the answer is in the pool as soon as this returns.
    Job_SearchTarget(job);
    EXPECT_TRUE(Global::Its().BoolFromPool("job" + job + "done"));
    const Ref<Object> found = Global::Its().GameObjectFromPool("job" + job + "result");
    return found ? found->Name() : "none";
  }
};

TEST_F(FrameTargetSearch, ReachAndFacingDecideWhatIsFound) {
  Place("self", "me", {0, 0});
  Place("a", "enemies", {7, 6});
  Place("b", "enemies", {8, 7});
  Place("c", "others", {10, 0});
  Place("d", "others", {0, -3});
  // No case sets a position, and the distances come out as from the origin: d is at 3, a at about
  // 9.2 (49 + 36 = 85), c at 10 and b at about 10.6. The reach itself is excluded: 3 does not find
  // d. Facing up passes over d, which lies below, and takes a.
  const struct {
    const char* what;
    SearchTargetParams params;
    const char* found;
  } cases[] = {
      {"simple nearest", {.selfGroup = "me", .distance = 10, .findClosest = true, .useSimpleMode = true}, "d"},
      {"nearest at exactly the reach", {.selfGroup = "me", .distance = 3, .findClosest = true}, "none"},
      {"ahead only", {.selfGroup = "me", .distance = 20, .findInView = true, .findClosest = true, .face = "Up"}, "a"},
      {"any face", {.selfGroup = "me", .distance = 4, .findInView = true, .findClosest = true, .face = "x"}, "d"},
      {"simple first, a square", {.selfGroup = "me", .distance = 10, .useSimpleMode = true}, "a"},
      {"own group skipped", {.selfGroup = "enemies", .distance = 100, .findClosest = true}, "self"},
  };
  for (const auto& c : cases) EXPECT_EQ(Search(c.params), c.found) << c.what;
  EXPECT_EQ(GetTotalForSinglePosInfo(), 5);
}

TEST_F(FrameTargetSearch, ADeclarationAgainMovesThePositionButKeepsTheObject) {
  const Ref<Object> first = Place("x", "g", {1, 1});
  const Ref<Object> other = Object::Create("other");
  other->SetWorldPosition({5, 5, 0});
  const auto info = DeclareSinglePosInfo("x", "g", other);
  // The entry is known by id and group. Declaring it again updates the coordinates, here to 5, but
  // still points to the first object.
  EXPECT_EQ(info->single, first);
  EXPECT_EQ(info->posX, 5);
  RemoveSinglePosInfo("x", "g");
  EXPECT_EQ(GetTotalForSinglePosInfo(), 0);
}

TEST_F(FrameTargetSearch, ASearchRunsOnAWorkerAndLeavesItsAnswerInThePool) {
  // Before any declaration the count throws, whereas a registry emptied by removal answers 0.
  EXPECT_THROW(GetTotalForSinglePosInfo(), InvalidOperation);
  Place("target", "g", {2, 0});
  std::string job;
  StartAsyncJob(
      [&](const std::string& id) {
        job = id;
        Global::Its().ToPool("job" + id + "params", std::make_shared<SearchTargetParams>(
                                                        SearchTargetParams{.distance = 5, .findClosest = true}));
      },
      "SearchTarget");
  // Without this wait the checks below would race with the worker.
  WaitForTargetSearches();
  EXPECT_TRUE(Global::Its().BoolFromPool("job" + job + "done"));
  EXPECT_EQ(Global::Its().GameObjectFromPool("job" + job + "result")->Name(), "target");
  // The search takes its parameters out of the pool, so finished jobs do not pile up there.
  EXPECT_FALSE(Global::Its().ObjectFromPool("job" + job + "params").has_value());
}

// The memory mappings of the process, which every thread's stack adds to until the thread is joined.
int MappingCount() {
  // Linux lists one mapping per line here, so counting lines counts mappings.
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) ++count;
  return count;
}

// A game searches again and again while it plays, reading each answer before it asks the next question, and never
// waits for every search at once: the searches that have answered must not go on holding their threads.
TEST_F(FrameTargetSearch, SearchesThatHaveAnsweredGiveTheirThreadsBack) {
  Place("target", "g", {2, 0});
  const auto searchAndAwait = [] {
    std::string job;
    StartAsyncJob(
        [&](const std::string& id) {
          job = id;
          Global::Its().ToPool("job" + id + "params", std::make_shared<SearchTargetParams>(
                                                          SearchTargetParams{.distance = 5, .findClosest = true}));
        },
        "SearchTarget");
    // The deadline turns an answer that never comes into a failure instead of an endless loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Global::Its().BoolFromPool("job" + job + "done") && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failed ASSERT leaves only this lambda, so the loops below would go on.
    ASSERT_TRUE(Global::Its().BoolFromPool("job" + job + "done"));
  };
  // A few searches run before the first count, so that what is set up only once is not taken for
  // growth.
  for (int i = 0; i < 8; ++i) searchAndAwait();
  const int before = MappingCount();
  for (int i = 0; i < 200; ++i) searchAndAwait();
  // If each of the 200 searches kept its stack, the count would rise by at least 200. The margin
  // of 40 leaves room for unrelated mappings.
  EXPECT_LT(MappingCount() - before, 40);
  WaitForTargetSearches();
}

}  // namespace
}  // namespace zembrel::frame
