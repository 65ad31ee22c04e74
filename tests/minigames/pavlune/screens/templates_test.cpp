#include <fmt/format.h>
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "engine/scene/templates.h"
#include "minigames/pavlune/level_objects.h"
#include "support/engine/engine_test.h"

namespace zembrel::pavlune {
namespace {

using CityTemplates = test::EngineTest;

// Under an inactive parent no hook runs, so a panel needs neither its argument nor a running game. Every field, path,
// sprite and text key of the city's templates must resolve.
TEST_F(CityTemplates, EachOneInstantiatesAndNamesOnlyTextsThatExist) {
  // The panels' labels are in the host's texts, which the bundle's own would hide once it is mounted.
  const auto english = Shared<Assets>().ReadJson("lang/localization_EN.json");
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  int seen = 0;
  for (const std::string& name : Shared<Templates>().Names()) {
    if (!name.starts_with("pavlune.")) continue;
    ++seen;
    try {
      for (const Ref<Text>& label : Instantiate(name, shelf)->GetAllInChildren<Text>(Inactive::Include)) {
        EXPECT_TRUE(label->TextKey().empty() || english.contains(label->TextKey()))
            << label->GetObject().Path() << " shows the unknown text @" << label->TextKey();
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
  EXPECT_GE(seen, 15);
}

// A level names the city's sprites, skeletons and components in full from a bundle of its own.
TEST_F(CityTemplates, MadeLevelsInstantiateWithTheCitysBundleMounted) {
  Shared<Assets>().Mount(AssetFolder() / "bundles/pavlune");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  for (const int number : {1, 10, 30, 120}) {
    const std::string bundle = fmt::format("pavlune_level_{:03}", number);
    Shared<Assets>().Mount(AssetFolder() / "bundles" / bundle);
    Shared<Templates>().AddFolder(AssetFolder() / "bundles" / bundle / "templates", bundle);
    try {
      const Ref<Object> level = Instantiate(fmt::format("{}.PavluneLevel{:03}", bundle, number), shelf);
      EXPECT_TRUE(level->Get<LevelSettings>()) << bundle;
      EXPECT_GT(level->Find("Map/Target")->ChildCount(), 0) << bundle;
    } catch (const std::exception& error) {
      ADD_FAILURE() << bundle << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace zembrel::pavlune
