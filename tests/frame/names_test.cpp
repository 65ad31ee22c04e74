/*
 * Checks how the frame's component classes are found by name. Inside the scope "frame" a bare name
 * is enough, while other scopes have to write "frame." before it. The first test asks the class
 * registry directly, and the second goes through templates, where the name is resolved on
 * instantiation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ranges>
#include <string>

#include <fmt/format.h>

#include "engine/scene/templates.h"
#include "engine/scene/type_info.h"
#include "frame/buttons.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

using FrameNames = test::EngineTest;

TEST_F(FrameNames, ItsClassesAreNamedInItsScopeAndOtherScopesReachThemOnlyInFull) {
  // Every component that the frame registers.
  const std::string names =
      "API Activing AutoContentSize AutoGridLayout AutoImage AutoPos AutoScaleLayout AutoText AutoUI "
      "BlockClickPropagation FnActiveForDiffPlatform FnClip FnKeepOriginSize FnMove FnVarySorting I18N ImgFill "
      "MyUiAdapter RegIntoPool SimulativeMouse SteerArea TimeBlink TimeColor TimeDelayDestroy TimeEnable TimeExpand "
      "TimeSimpleAnim UiAnimColor UiAnimExpandOnce UiBtn UiBtnEx UiBtnFull UiBtn_ON_OFF UiDrag UiOption UiOptionEx "
      "UiSelect UiSelectPage UiSelectScroll";
  for (const auto word : std::views::split(names, ' ')) {
    const std::string name(word.begin(), word.end());
    const RegisteredClass* found = FindClass(typeid(Component), name, "frame");
    // The test stops here on a missing class, since the next line reads through the pointer.
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->scope, "frame") << name << " is registered in " << found->file;
    for (const char* other : {"", "older", "boot"}) {
      // Compares with the frame's own entry rather than with null, so another scope may have a
      // class of the same name.
      EXPECT_NE(FindClass(typeid(Component), name, other), found) << name << " is seen bare from '" << other << "'";
    }
    EXPECT_EQ(FindClass(typeid(Component), fmt::format("frame.{}", name)), found) << name;
  }
}

// The older build's templates, the boot's and the host's each put the frame's button on an object.
TEST_F(FrameNames, ATemplateOfAnyScopeTakesAFrameComponentByItsFullName) {
  Templates& templates = Shared<Templates>();
  const Ref<Object> shelf = Object::Create("Shelf");
  // Under an inactive parent the instantiated buttons stay inactive too.
  shelf->SetActive(false);
  for (const char* scope : {"", "older", "boot"}) {
    templates.AddText("Full", R"(<Image size="10 10"><frame.UiBtn/></Image>)", scope);
    templates.AddText("Bare", R"(<Image size="10 10"><UiBtn/></Image>)", scope);
    EXPECT_TRUE(Instantiate("Full", shelf, scope)->Get<UiBtn>()) << scope;
    // AddText accepts the bare name without complaint; the error comes only when the template is
    // instantiated.
    EXPECT_THAT([&] { Instantiate("Bare", shelf, scope); },
                ThrowsMessage<DataError>(HasSubstr("no such component or template")))
        << scope;
  }
  // The bare name works here because it is looked up in the scope the template was added with,
  // although the caller passes no scope of its own.
  templates.AddText("Own", R"(<Image size="10 10"><UiBtn/></Image>)", "frame");
  EXPECT_TRUE(Instantiate("frame.Own", shelf)->Get<UiBtn>());
}

}  // namespace
}  // namespace zembrel::frame
