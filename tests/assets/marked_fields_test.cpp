#include "drive/references.h"

#include <filesystem>
#include <fstream>

#include "engine/assets/assets.h"
#include "engine/core/install.h"
#include "engine/scene/templates.h"
#include "os/temp_folder.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

// A button whose subclass redeclares the panel that it opens: templates set the subclass's field only.
class RetiredPanelButton : public Component {
 public:
  static void Describe(Fields<RetiredPanelButton>& f) { f.Add(FIELD(panel), PanelNameAttribute{}); }
  std::string panel = "RetiredPanel";
};
class RenamedPanelButton : public RetiredPanelButton {
 public:
  static void Describe(Fields<RenamedPanelButton>& f) {
    f.Base<RetiredPanelButton>().Add(FIELD(panel), PanelNameAttribute{});
  }
  std::string panel;
};
ZEMBREL_COMPONENT(RetiredPanelButton);
ZEMBREL_COMPONENT(RenamedPanelButton);

class MarkedFields : public test::EngineTest {
 protected:
  drive::ReferenceCheck CheckTemplate(const std::string& name) {
    const Ref<Object> shelf = Object::Create("Shelf");
    shelf->SetActive(false);
    return drive::CheckReferences(known, name, *Instantiate(name, shelf));
  }

  const drive::KnownReferences known = drive::KnownReferences::OfTheGame();
};

TEST_F(MarkedFields, EveryShippedTemplateNamesOnlyPanelsTextsAndAssetsThatExist) {
  ASSERT_TRUE(known.guids.contains("shell.panels"));
  ASSERT_TRUE(known.panels.contains("SettingPanel"));
  const drive::ReferenceCheck check = drive::CheckShippedReferences(known);
  EXPECT_THAT(check.problems, testing::IsEmpty());
  EXPECT_THAT(check.unbuilt, testing::IsEmpty());
  // The shipped scenes hold asset references and the social screens text keys: a checker that meets none is blind.
  EXPECT_GE(check.checked, 40);
}

// Each game's templates, with every bundle mounted as a level's name does, hold keys of that game's own dictionary.
TEST_F(MarkedFields, EveryBundlesTemplatesNameOnlyTextsOfTheirOwnGame) {
  for (const auto& entry : std::filesystem::directory_iterator(AssetFolder() / "bundles")) {
    if (!std::filesystem::is_directory(entry.path() / "templates")) continue;
    Shared<Assets>().Mount(entry.path());
    Shared<Templates>().AddFolder(entry.path() / "templates", entry.path().filename().string());
  }
  const drive::KnownReferences withGames = drive::KnownReferences::OfTheGame();
  ASSERT_TRUE(withGames.texts.contains("droviq"));
  const drive::ReferenceCheck check = drive::CheckShippedReferences(withGames);
  EXPECT_THAT(check.problems, testing::IsEmpty());
  EXPECT_THAT(check.unbuilt, testing::IsEmpty());
  EXPECT_GT(check.checked, drive::CheckShippedReferences(known).checked);
}

// Panel names, text keys and GUIDs, each in a field of its own kind: of a component, of a record in a list, of a
// reference. Good and empty values pass; each wrong one is named with its template, place, field and value.
TEST_F(MarkedFields, AWrongNameKeyOrGuidIsReportedWithItsTemplateFieldAndValue) {
  auto& templates = Shared<Templates>();
  templates.AddText("BrokenReferences", R"(<Object>
    <Object name="Panels"><OpenPanelButton panel="NoSuchPanel"/></Object>
    <LocalizationBinder><textItems key="noSuchText"/><textItems key="ok"/><textItems key=""/></LocalizationBinder>
    <Object name="Factory"><ABPanelFactoryProxy templatePanelFactoryRef="shell.panelz"/></Object>
  </Object>)");
  templates.AddText("GoodReferences", R"(<Object>
    <OpenPanelButton panel="SettingPanel"/>
    <LocalizationBinder><textItems key="ok"/></LocalizationBinder>
    <ABPanelFactoryProxy templatePanelFactoryRef="shell.panels"/>
    <Object name="Empty"><ABPanelFactoryProxy/><OpenPanelButton/></Object>
  </Object>)");

  EXPECT_THAT(CheckTemplate("BrokenReferences").problems,
              testing::UnorderedElementsAre(
                  "BrokenReferences: Shelf/BrokenReferences/Panels OpenPanelButton.panel names the unknown panel "
                  "\"NoSuchPanel\"",
                  "BrokenReferences: Shelf/BrokenReferences LocalizationBinder.textItems.key names the unknown text "
                  "\"noSuchText\"",
                  "BrokenReferences: Shelf/BrokenReferences/Factory ABPanelFactoryProxy.templatePanelFactoryRef names "
                  "the unknown asset GUID \"shell.panelz\""));
  const drive::ReferenceCheck good = CheckTemplate("GoodReferences");
  EXPECT_THAT(good.problems, testing::IsEmpty());
  EXPECT_EQ(good.checked, 3);
}

// A redeclared field is checked once, as the template set it; the base's field of that name is no template's.
TEST_F(MarkedFields, ARedeclaredFieldIsCheckedOnceAsTheTemplateSetIt) {
  Shared<Templates>().AddText("Renamed", R"(<Object><RenamedPanelButton panel="SettingPanel"/></Object>)");
  const drive::ReferenceCheck check = CheckTemplate("Renamed");
  EXPECT_THAT(check.problems, testing::IsEmpty());
  EXPECT_EQ(check.checked, 1);
}

// The rename reward names the operator's limit that holds its amount, which no text table knows, beside its label's
// key.
TEST_F(MarkedFields, ALimitsNameIsNoTextKey) {
  Shared<Templates>().AddText("Reward", R"(<Object>
    <RenameCurrencyReward renameRewardKey="clanCapacity" localizationKey="noSuchText"/></Object>)");
  EXPECT_THAT(CheckTemplate("Reward").problems,
              testing::ElementsAre("Reward: Shelf/Reward RenameCurrencyReward.localizationKey names the unknown text "
                                   "\"noSuchText\""));
}

// A key that English has and another language lacks is named with that language.
TEST_F(MarkedFields, AKeyMissingFromOneLanguageIsNamedWithIt) {
  drive::KnownReferences partial = known;
  partial.texts.at("").at("DE").erase("ok");
  Shared<Templates>().AddText("Labels",
                              R"(<Object><LocalizationBinder><textItems key="ok"/></LocalizationBinder></Object>)");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  EXPECT_THAT(drive::CheckReferences(partial, "Labels", *Instantiate("Labels", shelf)).problems,
              testing::ElementsAre("Labels: Shelf/Labels LocalizationBinder.textItems.key names the text \"ok\", "
                                   "which has no DE text"));
}

// The languages are those of the game's own list: one added to it is checked as the others are.
TEST_F(MarkedFields, ALanguageAddedToTheGamesListIsCheckedToo) {
  const os::TempFolder added;
  std::filesystem::create_directories(added / "data");
  std::filesystem::create_directories(added / "lang");
  nlohmann::ordered_json list = Shared<Assets>().ReadJson("data/languages.json");
  list.at("data").push_back({{"key", "XX"}, {"displayName", "Xx"}});
  std::ofstream(added / "data/languages.json") << list.dump();
  std::ofstream(added / "lang/localization_XX.json") << R"({"other": "x"})";
  Shared<Assets>().Mount(added.Path());

  Shared<Templates>().AddText("Labels",
                              R"(<Object><LocalizationBinder><textItems key="ok"/></LocalizationBinder></Object>)");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  const drive::KnownReferences withAdded = drive::KnownReferences::OfTheGame();
  EXPECT_THAT(drive::CheckReferences(withAdded, "Labels", *Instantiate("Labels", shelf)).problems,
              testing::ElementsAre("Labels: Shelf/Labels LocalizationBinder.textItems.key names the text \"ok\", "
                                   "which has no XX text"));
}

}  // namespace
}  // namespace zembrel
