/*
 * Checks that the older build's component classes and templates are kept apart from the host's by
 * their scope. The first test asks the class registry for a list of names, from inside the scope,
 * from outside it, and by full name. The second walks the folder of older templates, then follows
 * the resource table's entries of two types to the prefabs they load, which must come from those
 * same templates.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "engine/assets/assets.h"
#include "engine/core/install.h"
#include "engine/scene/templates.h"
#include "engine/scene/type_info.h"
#include "frame/res_loader.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

using OlderNames = test::EngineTest;

TEST_F(OlderNames, ItsClassesAreNamedInItsScopeAndTheHostsNamesDoNotReachThem) {
  for (const char* name : {
           "AdTest",
           "AdventureTargets",
           "BoardFill",
           "GameEnding",
           "CrossPromotePageRedDotController",
           "FocusAD",
           "GameOpenings",
           "GroupRateUs",
           "GroupSettings",
           "MainMatrixIntro",
           "NativeADCrossPromoteSwitcher",
           "Mgr_Animation",
           "PanelAdventureOver",
           "PanelCalendar",
           "PanelClassicOver",
           "PanelGame",
           "PanelStart",
           "PiecePlacement",
           "PlayDebugMenu",
           "PlayerValues",
           "ReviveOffer",
           "ScoreFeedback",
           "TranslatedLabel",
           "TrayDealer",
           "TutorialGuide",
       }) {
    const RegisteredClass* found = FindClass(typeid(Component), name, "older");
    // An assertion, not an expectation, because the lines below dereference the result; the first
    // missing class ends the test.
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->scope, "older") << name << " is registered in " << found->file;
    // Finding nothing passes, and so does finding a host class of the same name: only the older
    // class itself is ruled out.
    EXPECT_NE(FindClass(typeid(Component), name), found) << name << " is seen from the host's scope";
    EXPECT_EQ(FindClass(typeid(Component), fmt::format("older.{}", name)), found) << name;
  }
}

TEST_F(OlderNames, ItsTemplatesAreNamedInItsScopeAndTheResourceTableLoadsThemByTheirFiles) {
  Templates& templates = Shared<Templates>();
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(AssetFolder() / "templates" / "older")) {
    if (entry.path().extension() != ".xml") continue;
    // Counted so that a folder without templates cannot pass by skipping the loop's checks; 20
    // files still fail, 21 pass.
    ++count;
    const std::string name = entry.path().stem();
    EXPECT_EQ(templates.Find(name, "older"), "older." + name);
    EXPECT_FALSE(name.starts_with("Older")) << "a scope's names carry no prefix of its own";
  }
  EXPECT_GT(count, 20);
  // A host template of the same name stays the host's.
  EXPECT_EQ(templates.Find("ResultGem"), "ResultGem");
  EXPECT_EQ(templates.Find("PanelGame"), std::nullopt);

  frame::TypesPathsNames::Use(
      frame::TypesPathsNames::FromJson(Shared<Assets>().ReadText("frame/TypesPathsNames.json")));
  const frame::TypesPathsNames& table = *frame::TypesPathsNames::Singleton();
  for (const char* type : {"UiGroup", "AnimEffect"}) {
    for (const std::string& logic : table.GetLogicNamesByType(type)) {
      // An entry without a path becomes an empty string, which fails the prefix check below and
      // names the entry.
      const std::string path = table.GetLoadPathByTypeOrPathAndName(type, logic).value_or("");
      ASSERT_TRUE(path.starts_with("templates/older/")) << logic << ": " << path;
      const frame::Prefab prefab = frame::ResLoader::Its().GetPrefab(type, logic);
      // The path is cut to its bare file name, so templates/older/X.xml is compared with the
      // prototype of older.X.
      EXPECT_EQ(prefab.origin, templates.Prototype("older." + std::filesystem::path(path).stem().string()))
          << type << " " << logic;
    }
  }
}

}  // namespace
}  // namespace zembrel::older
