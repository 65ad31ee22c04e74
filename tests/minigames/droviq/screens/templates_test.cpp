#include "engine/canvas/text.h"
#include "screens_fixture.h"

namespace zembrel::minigames::droviq {
namespace {

using ScreenTemplates = test::DroviqScreens;

// Under an inactive parent no hook runs, so a panel needs neither its argument nor a running level.
TEST_F(ScreenTemplates, EachOneInstantiatesAndNamesOnlyTextsThatExist) {
  const auto& texts = *Service<DroviqGameManager>()->ld;
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  int count = 0;
  for (const std::string& name : Shared<Templates>().Names()) {
    if (!name.starts_with("droviq.")) continue;
    ++count;
    try {
      for (const Ref<Text>& label : Instantiate(name, shelf)->GetAllInChildren<Text>(Inactive::Include)) {
        const std::string key = label->TextKey();
        EXPECT_TRUE(key.empty() || texts.ContainsKey(key) ||
                    services::Localization::Instance().Dictionary()->ContainsKey(key))
            << name << ": " << label->GetObject().Path() << " shows the unknown text @" << key;
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
  EXPECT_GT(count, 20);
}

}  // namespace
}  // namespace zembrel::minigames::droviq
