#include "frame/position_registry.h"
#include "frame/global.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

class FrameTargetSearch : public test::EngineTest {
 protected:
  Ref<Object> Place(const std::string& id, const std::string& group, Vec2 at) {
    const Ref<Object> object = Object::Create(id);
    object->SetWorldPosition(Vec3(at, 0));
    DeclareSinglePosInfo(id, group, object);
    return object;
  }
  static std::string Search(SearchTargetParams params) {
    std::string job;
    StartAsyncJob(
        [&](const std::string& id) {
          job = id;
          Global::Its().ToPool("job" + id + "params", std::make_shared<SearchTargetParams>(params));
        },
        "");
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
  EXPECT_EQ(info->single, first);
  EXPECT_EQ(info->posX, 5);
  RemoveSinglePosInfo("x", "g");
  EXPECT_EQ(GetTotalForSinglePosInfo(), 0);
}

TEST_F(FrameTargetSearch, ASearchRunsOnAWorkerAndLeavesItsAnswerInThePool) {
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
  WaitForTargetSearches();
  EXPECT_TRUE(Global::Its().BoolFromPool("job" + job + "done"));
  EXPECT_EQ(Global::Its().GameObjectFromPool("job" + job + "result")->Name(), "target");
  EXPECT_FALSE(Global::Its().ObjectFromPool("job" + job + "params").has_value());
}

}  // namespace
}  // namespace zembrel::frame
