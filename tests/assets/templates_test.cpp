#include "engine/scene/templates.h"

#include "engine/assets/assets.h"
#include "engine/canvas/text.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

using ShippedTemplates = test::EngineTest;

// Under an inactive parent no hook runs, so a panel needs neither its argument nor a running game.
TEST_F(ShippedTemplates, EachOneInstantiatesAndNamesOnlyTextsThatExist) {
  const test::Json english = Shared<Assets>().ReadJson("lang/localization_EN.json");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  ASSERT_THAT(Shared<Templates>().Names(), testing::Not(testing::IsEmpty()));
  for (const std::string& name : Shared<Templates>().Names()) {
    try {
      for (const Ref<Text>& label : Instantiate(name, shelf)->GetAllInChildren<Text>(Inactive::Include)) {
        EXPECT_TRUE(label->TextKey().empty() || english.contains(label->TextKey()))
            << label->GetObject().Path() << " shows the unknown text @" << label->TextKey();
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace zembrel
