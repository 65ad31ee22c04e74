#include "engine/scene/templates.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/assets/assets.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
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

// The social demonstration's menu and the panels that it opens take their labels from the texts, as every screen does,
// so that they follow the player's language. Numbers read alike in every language.
TEST_F(ShippedTemplates, TheSocialDemonstrationsLabelsAreTextsOfEveryLanguage) {
  const auto hasWords = [](const std::string& text) {
    return std::ranges::any_of(text, [](unsigned char c) { return std::isalpha(c) != 0; });
  };
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  for (const char* name : {"MainPanel", "PlainChatPanel", "CardsAndEventPanel", "BaseFriendsPanel", "FeedbackPanel",
                           "RecycledBoardsPanel", "ToggleBoardsPanel", "FieldBoardsPanel", "PlainBoardsPanel",
                           "WeeklyBoardPanel", "MonthlyBoardsPanel", "ListBenchPanel"}) {
    for (const Ref<Text>& label : Instantiate(name, shelf)->GetAllInChildren<Text>(Inactive::Include)) {
      EXPECT_TRUE(!hasWords(label->GetText()) || !label->TextKey().empty())
          << label->GetObject().Path() << " shows \"" << label->GetText() << "\" in every language";
    }
  }
}

// Each bundle's templates, with every bundle mounted, as a level's name those of its game: a template that the builder
// refuses fails here by its name, whichever bundle ships it.
TEST_F(ShippedTemplates, EveryBundlesTemplatesBuildBesideTheHosts) {
  const std::filesystem::path bundles = AssetFolder() / "bundles";
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(bundles)) {
    if (std::filesystem::is_directory(entry.path() / "templates")) folders.push_back(entry.path());
  }
  ASSERT_GE(folders.size(), 3) << bundles;
  for (const std::filesystem::path& folder : folders) Shared<Assets>().Mount(folder);
  for (const std::filesystem::path& folder : folders) {
    Shared<Templates>().AddFolder(folder / "templates", folder.filename().string());
  }
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  int built = 0;
  for (const std::string& name : Shared<Templates>().Names()) {
    try {
      Instantiate(name, shelf)->DestroyNow();
      ++built;
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
  EXPECT_GE(built, 500);
}

}  // namespace
}  // namespace zembrel
