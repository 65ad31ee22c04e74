/*
 * Sends the pushes and pops that older code makes through CrossInvocation to a ui::UIStack, and
 * checks what ends up there. The fixture sets up the templates, a stack whose factory instantiates
 * them by name, and the static call in which the bridge registers its callbacks. Pushes and pops
 * take time to finish, so the tests call Settle before they count screens.
 */
#include "frame/panel_stack_bridge.h"

#include "engine/canvas/canvas.h"
#include "engine/scene/templates.h"
#include "frame/activing.h"
#include "frame/cross_invocation.h"
#include "frame/ui_frame.h"
#include "services/roads/named_entries.h"
#include "support/engine/engine_test.h"
#include "support/scoped_static_call.h"
#include "ui/ui_stack.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

// Creates a panel within the call, without waiting, and gives null for a name that has no
// template. Recycling destroys the panel's object, so nothing is kept for a later push.
class Factory : public ui::PanelFactory {
  Task<Ref<ui::UIPanel>> CreatePanelAsync(std::string name, CancellationToken) override {
    co_return Shared<Templates>().Has(name) ? Instantiate(name)->Get<ui::UIPanel>() : nullptr;
  }
  void RecyclePanel(Ref<ui::UIPanel> panel) override { panel->GetObject().Destroy(); }
  void Dispose() override {}
};

// Counts its refreshes.
class HostedScreen : public UiGroup {
 public:
  int refreshes = 0;

 protected:
  void Refresh() override { ++refreshes; }
};
ZEMBREL_COMPONENT(HostedScreen);

class Bridge : public test::EngineTest {
 protected:
  Bridge() {
    for (const char* name : {"PanelStart", "PanelGame", "PanelCalendar", "GroupSettings"}) {
      Shared<Templates>().AddText(name, "<UIPanel/>");
    }
    // There is no UIPanel element here: the panel that the factory looks for has to come from the
    // adapter, which hosts the group beside it.
    Shared<Templates>().AddText("PanelClassicOver", "<Image><frame.MyUiAdapter/><HostedScreen/></Image>");
    const Ref<Object> object = Object::Create("Stack", Canvas::Create()->GetObject());
    stack = object->Add<ui::UIStack>();
    stack->SetFactory(object->Add<Factory>());
    suspensions.clear();
  }
  void Settle() { Wait(2); }

  Ref<Activing> activing = Object::Create("Activing")->Add<Activing>();
  Ref<ui::UIStack> stack;
  // Static because the callback that fills it captures nothing. It is therefore shared by the
  // tests, and the constructor empties it.
  static inline std::vector<bool> suspensions;
  // As the game registers them whenever the frame asks.
  test::ScopedStaticCall game{"MyGame", "GameUtils", "RegCrossToFrame", [] {
                                RegisterPanelStackCallbacks([](bool suspended) { suspensions.push_back(suspended); });
                              }};
};

TEST_F(Bridge, OlderScreensArePushedAndSetUpOnceThoughAskedTwiceInOneFrame) {
  CrossInvocation& cross = CrossInvocation::Its();
  cross.PushUi_UseNotSelf("PanelStart", true);
  Settle();
  EXPECT_EQ(stack->Count(), 1);

  std::vector<std::string> setUp;
  const auto record = [&](Ref<Object> shown) { setUp.push_back(shown->Name()); };
  cross.PushUiAsync_UseNotSelf("PanelGame", true, record);
  // The second request comes before the first has settled. It must neither push another screen nor
  // run the set-up again.
  cross.PushUiAsync_UseNotSelf("PanelGame", true, record);
  Settle();
  EXPECT_EQ(stack->Count(), 2);
  EXPECT_THAT(setUp, ElementsAre("PanelGame"));
}

TEST_F(Bridge, PoppingNScreensRefreshesOnlyTheOneLeftOnTop) {
  struct Case {
    int n;
    int popped;
  };
  // A count of 0 still pops one screen.
  for (const Case& c : {Case{3, 3}, Case{0, 1}}) {
    for (const char* name : {"PanelStart", "PanelCalendar", "PanelGame", "GroupSettings"}) {
      CrossInvocation::Its().PushUi_UseNotSelf(name, false);
    }
    Settle();
    // The screens left by the first round are still on the stack in the second, so only the
    // difference is compared.
    const int before = stack->Count();
    suspensions.clear();
    CrossInvocation::Its().PopUi_UseNotSelf(c.n);
    // Checked before anything settles: the callback hears one true and one false within the pop
    // call itself, whether three screens go or one.
    EXPECT_THAT(suspensions, ElementsAre(true, false)) << c.n;
    Settle();
    EXPECT_EQ(before - stack->Count(), c.popped) << c.n;
  }
}

TEST_F(Bridge, AHostedGroupInitialisesOnEntryAndRefreshesWhenItComesBackOnTop) {
  CrossInvocation::Its().PushUi_UseNotSelf("PanelClassicOver", true);
  Settle();
  const Ref<HostedScreen> screen = World::Current().FindComponent<HostedScreen>();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->IsInited());
  EXPECT_EQ(screen->refreshes, 1);

  CrossInvocation::Its().PushUi_UseNotSelf("PanelGame", true);
  Settle();
  CrossInvocation::Its().PopUi_UseNotSelf(1);
  Settle();
  // The first refresh came on entry; the second comes when the pop uncovers the screen.
  EXPECT_EQ(screen->refreshes, 2);
}

}  // namespace
}  // namespace zembrel::frame
