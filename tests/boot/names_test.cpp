/*
 * Looks up the component classes and templates registered under "boot" and checks which names
 * reach them. Inside that scope the bare name is enough, while a lookup without a scope needs the
 * "boot." prefix; the start scene is the exception and keeps its bare name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/scene/templates.h"
#include "engine/scene/type_info.h"
#include "support/engine/engine_test.h"

namespace zembrel::boot {
namespace {

using BootNames = test::EngineTest;

TEST_F(BootNames, ItsClassesAndTemplatesAreNamedInItsScopeAndItsStartSceneInTheHosts) {
  for (const char* name : {"AotConst", "CopyUserIDToClipboard", "PanelLoading", "PanelLoadingPref", "SceneDefault",
                           "ShowUserId", "Starter"}) {
    const RegisteredClass* found = FindClass(typeid(Component), name, "boot");
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->scope, "boot") << name << " is registered in " << found->file;
    // The host may have a class of the same bare name, so the result is compared, not expected to
    // be null.
    EXPECT_NE(FindClass(typeid(Component), name), found) << name << " is seen from the host's scope";
    EXPECT_EQ(FindClass(typeid(Component), fmt::format("boot.{}", name)), found) << name;
  }
  const Templates& templates = Shared<Templates>();
  for (const char* name : {"PanelLoading", "StartBg"}) {
    EXPECT_EQ(templates.Find(name, "boot"), fmt::format("boot.{}", name));
    EXPECT_EQ(templates.Find(name), std::nullopt) << name;
  }
  EXPECT_EQ(templates.Find("scene-boot"), "scene-boot") << "the start scene is found by its bare name";
}

}  // namespace
}  // namespace zembrel::boot
