/*
 * Checks that the scene component fills its container with active copies of its inactive
 * templates, layered by height, and that clearing removes those copies alone. The fixture builds
 * one small scene for this; a second component with nothing set shows that generating then makes
 * no copies. Both outcomes are reported in the error-level log, which the tests take and compare.
 */
#include "engine/sprites/skeleton_animation.h"
#include "minigames/pavlune/skeletal_hit_areas.h"
#include "support/engine/engine_test.h"

namespace zembrel::pavlune {
namespace {

using testing::HasSubstr;

class SkeletalSceneCheck : public test::EngineTest {
 protected:
  // The container stands off the origin, so that a copy's depth shows whether it followed its world height. The
  // second template keeps its skeleton on a child.
  Ref<SkeletalSceneTest> check = Build(R"(<Object name="Check">
    <Object name="Container" pos="3 5"/>
    <Object name="Walker" active="false">
      <SkeletonAnimation skeleton="data/skeletons/walker.json" skin="green" animation="walk" sortingOrder="2"/>
    </Object>
    <Object name="Carrier" active="false">
      <Object name="Body"><SkeletonAnimation skeleton="data/skeletons/walker.json" skin="green"/></Object>
    </Object>
    <pavlune.SkeletalSceneTest templates="Walker Carrier" container="Container"/>
  </Object>)")
                                     ->Get<SkeletalSceneTest>();
  Ref<Object> container = check->GetObject().Find("Container");
};

TEST_F(SkeletalSceneCheck, PlacesItsCopiesAboutTheContainerDeeperTheHigherTheyStandAndClearsOnlyThem) {
  EXPECT_GE(check->Genertate(), 0);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(HasSubstr("300 copies in")));
  const std::vector<Ref<Object>>& copies = check->Copies();
  ASSERT_EQ(copies.size(), 300u);
  std::set<std::string> names;
  for (const Ref<Object>& copy : copies) {
    names.insert(copy->Name());
    EXPECT_EQ(copy->Parent(), container);
    EXPECT_TRUE(copy->IsActiveInHierarchy());
    const Vec3 local = copy->LocalPosition();
    EXPECT_LE(std::abs(local.x), SkeletalSceneTest::kHalfSpread);
    EXPECT_LE(std::abs(local.y), SkeletalSceneTest::kHalfSpread);
    // The container stands at height 5, so a copy at local height 2 has world height 7 and must
    // have depth 7 too.
    EXPECT_FLOAT_EQ(local.z, local.y + 5);
    // Walker gives its skeleton the order 2 and Carrier gives none, so one value on all copies
    // shows that generating sets it, also on a skeleton held by a child.
    EXPECT_EQ(copy->GetInChildren<SkeletonAnimation>()->SortingOrder(), SkeletalSceneTest::kSortingOrder);
  }
  // The set folds 300 names into the distinct ones: both templates were used, and copies keep the
  // plain template name.
  EXPECT_THAT(names, testing::ElementsAre("Carrier", "Walker"));
  EXPECT_TRUE(std::ranges::is_sorted(copies, std::greater{}, [](const auto& copy) { return copy->WorldPosition().y; }));

  check->Genertate();
  // A second call adds to the first 300 copies instead of replacing them.
  EXPECT_EQ(check->Copies().size(), 600u);
  check->Clear();
  Frames();
  EXPECT_TRUE(check->Copies().empty());
  EXPECT_EQ(container->ChildCount(), 0);
  EXPECT_TRUE(check->GetObject().Find("Walker"));
  TakeLog(LogLevel::Error);
}

TEST_F(SkeletalSceneCheck, WithoutTemplatesItSaysSoAndMakesNothing) {
  const Ref<SkeletalSceneTest> empty = Build(R"(<pavlune.SkeletalSceneTest/>)")->Get<SkeletalSceneTest>();
  EXPECT_EQ(empty->Genertate(), 0);
  EXPECT_TRUE(empty->Copies().empty());
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(HasSubstr("needs templates and a container")));
}

}  // namespace
}  // namespace zembrel::pavlune
