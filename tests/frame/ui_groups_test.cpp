/*
 * Checks the frame's screen stack and the selectors that screens are built from. The group tests
 * push and pop two small panels and count their refreshes, because a group should refresh when it
 * is shown again and not when it merely stayed visible. They also cover loading over several
 * frames, waiting for a selection, pooled effects and handing pushes to the game. The selector
 * tests build single lists, pages and scroll views from XML and check paging, fitted sizes,
 * clicks, long presses and the refilling of options. Some of them read results without running a
 * frame, since the layout and the option count must be right at once.
 */
#include <fstream>
#include <limits>

#include "engine/assets/assets.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/particle_system.h"
#include "engine/canvas/scroller.h"
#include "engine/scene/templates.h"
#include "frame/activing.h"
#include "frame/cross_invocation.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/res_loader.h"
#include "frame/selectors.h"
#include "frame/tree_search.h"
#include "frame/ui_frame.h"
#include "os/temp_folder.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

// A screen that counts its refreshes and answers its language selector.
class Screen : public UiGroup {
 public:
  // The method's name is the selector's name plus "_Click", and that is how the selector UisLang
  // finds it. The base is described too, so that the group's own fields and methods stay known.
  static void Describe(Fields<Screen>& f) { f.Base<UiGroup>().Method("UisLang_Click", &Screen::UisLang_Click); }
  int refreshes = 0;
  int langClicks = 0;

 protected:
  void Refresh() override { ++refreshes; }

 private:
  void UisLang_Click() { ++langClicks; }
};
ZEMBREL_COMPONENT(Screen);

// Each panel has a visible selector that Screen answers and an inactive one that it does not.
class FrameUiGroups : public test::EngineTest {
 protected:
  // The path table and the templates must be in place before the first use of UiFrame on the last
  // line. A panel needs both: its entry in the list and the template text under the same name.
  FrameUiGroups() {
    std::filesystem::create_directories(shipped / "frame");
    std::ofstream(shipped / "frame/TypesPathsNames.json") << R"({"pathList": [
      {"path": "UiGroup", "relaPath": "groups", "fileNames": ["PanelA.xml", "PanelB.xml"]},
      {"path": "AnimEffect", "relaPath": "effects", "fileNames": ["Sparkle.xml"]}]})";
    Shared<Assets>().Mount(shipped.Path());
    for (const char* name : {"PanelA", "PanelB"}) {
      Shared<Templates>().AddText(name, R"(<Object anchor="fill"><Screen/>
        <frame.UiSelect name="UisLang"><Object name="Options"><Image name="En" size="200 120"/></Object></frame.UiSelect>
        <frame.UiSelect name="UisHidden" active="false"><Object name="Options"/></frame.UiSelect>
      </Object>)");
    }
    Shared<Templates>().AddText("Sparkle", R"(<ParticleSystem name="Sparkle"/>)");
    UiFrame::Its();
  }
  // Runs before the folder member is destroyed, so the assets never keep a mount on a folder that
  // has been deleted.
  ~FrameUiGroups() override { Shared<Assets>().Unmount(shipped.Path()); }

  // Needs at least one group on the stack, since back() on an empty one is undefined.
  static Ref<Screen> Top() { return UiFrame::UiStack().back()->Get<Screen>(); }

  os::TempFolder shipped;
};

TEST_F(FrameUiGroups, AGroupRefreshesOnlyWhenItIsUncovered) {
  const struct {
    bool disableCurrUi;
    bool shownBelow;
    int refreshesAfterPop;
  } cases[] = {{true, false, 2}, {false, true, 1}};
  // Hidden under PanelB, PanelA is shown again by the pop and refreshes a second time. Left
  // visible, it was never uncovered and stays at one refresh.
  for (const auto& c : cases) {
    UiFrame::Push("PanelA");
    const Ref<Screen> a = Top();
    EXPECT_EQ(a->refreshes, 1);
    UiFrame::Push("PanelB", c.disableCurrUi);
    EXPECT_EQ(a->GetObject().IsActive(), c.shownBelow);
    const Ref<Screen> b = Top();
    Frames();
    UiFrame::Pop();
    // The popped group is destroyed by the time a frame has passed, so the reference to it is
    // checked only after this.
    Frames();
    EXPECT_FALSE(b);
    EXPECT_TRUE(a->GetObject().IsActive());
    EXPECT_EQ(a->refreshes, c.refreshesAfterPop) << c.disableCurrUi;
    // Starts the next case with a new frame and no old PanelA. A leftover group would bring its
    // refresh count along and fail the check for 1.
    UiFrame::Its().RefreshOnNextUse();
    a->GetObject().DestroyNow();
    UiFrame::Its();
  }
}

TEST_F(FrameUiGroups, AnAsyncCreateMakesTheGroupAfterAStepAndMissingOnesMakeNothing) {
  std::vector<std::pair<float, std::string>> heard;
  const auto note = [&](float progress, Ref<Object> made) {
    heard.emplace_back(progress, made ? made->Name() : "");
    // The callback gets the group before its first refresh, so a caller can still prepare it
    // before it draws its contents.
    if (made) EXPECT_EQ(made->Get<Screen>()->refreshes, 0) << "heard before it is set up";
  };
  // An asynchronous request returns nothing at once, for a known panel as for an unknown one. Only
  // the known one is heard of later, with progress 1.
  EXPECT_FALSE(UiFrame::Its().CreateUiGroupIfNone("PanelA", {}, {}, note, true));
  EXPECT_FALSE(UiFrame::Its().CreateUiGroupIfNone("PanelMissing", {}, {}, note, true));
  EXPECT_TRUE(heard.empty()) << "nothing is made at once";
  Wait(0.1);
  EXPECT_THAT(heard, ElementsAre(std::pair<float, std::string>(1, "PanelA")));
  const Ref<Object> made = UiFrame::Its().GetUiByName("PanelA");
  ASSERT_TRUE(made);
  // Once the group exists, even an asynchronous request returns it directly.
  EXPECT_EQ(UiFrame::Its().CreateUiGroupIfNone("PanelA", {}, {}, note, true), made) << "the cached one, at once";
  made->DestroyNow();

  // Asked twice before the first load ends: one group, which both hear of.
  heard.clear();
  const auto record = [&](float progress, Ref<Object> made) { heard.emplace_back(progress, made ? made->Name() : ""); };
  // The second request arrives while the first is still loading. It must join that load: both
  // callbacks are told, but only one PanelB ends up under the parent.
  UiFrame::Its().CreateUiGroupIfNone("PanelB", {}, {}, record, true);
  UiFrame::Its().CreateUiGroupIfNone("PanelB", {}, {}, record, true);
  Wait(0.1);
  EXPECT_THAT(heard,
              ElementsAre(std::pair<float, std::string>(1, "PanelB"), std::pair<float, std::string>(1, "PanelB")));
  int groups = 0;
  // Counts by name among the real children, since the cache alone would not reveal a duplicate.
  for (const Ref<Object>& child : UiFrame::Its().UIParent->Children()) groups += child->Name() == "PanelB";
  EXPECT_EQ(groups, 1);
}

TEST_F(FrameUiGroups, APopTakesAtLeastOneGroupAndAPushInTheSameFrameMakesANewOne) {
  // Zero and negative counts are raised to one, so each of the three values leaves just PanelA on
  // the stack.
  for (const int n : {0, -3, 1}) {
    UiFrame::Push("PanelA");
    UiFrame::Push("PanelB");
    const Ref<Object> dying = UiFrame::UiStack().back();
    UiFrame::Pop(n);
    EXPECT_EQ(UiFrame::UiStack().size(), 1u) << n;
    UiFrame::Push("PanelB");
    // The popped PanelB may still exist in this frame. Reusing it would put a group on the stack
    // that is about to be destroyed.
    EXPECT_NE(UiFrame::UiStack().back(), dying) << n;
    // Empties the stack for the next count: the new PanelB goes first, then PanelA.
    UiFrame::Pop();
    UiFrame::Pop();
    Frames();
  }
}

TEST_F(FrameUiGroups, APushOfAGroupOnTheStackShowsThatOneAndItsPopUncoversTheOneBelow) {
  // A second tap on the same button, the same after the group on top was hidden, and a push of a group that lies
  // lower down. A group that was hidden refreshes when it is shown again.
  struct Case {
    std::vector<std::string> names;
    bool hideTopFirst;
    int refreshes;
  };
  // A second push of the visible top changes nothing, so it stays at 1. Hidden first, it is shown
  // again and reaches 2. PanelA was covered by PanelB, so bringing it up also makes 2.
  const Case cases[] = {{{"PanelA", "PanelB", "PanelB"}, false, 1},
                        {{"PanelA", "PanelB", "PanelB"}, true, 2},
                        {{"PanelA", "PanelB", "PanelA"}, false, 2}};
  for (const Case& c : cases) {
    const std::vector<std::string>& names = c.names;
    SCOPED_TRACE(c.hideTopFirst ? "hidden before the second push" : "shown");
    // Pushes all but the last name; the last one is the push being tested.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) UiFrame::Push(names[i]);
    if (c.hideTopFirst) UiFrame::UiStack().back()->SetActive(false);
    UiFrame::Push(names.back());
    const Ref<Object> top = UiFrame::UiStack().back();
    // Three pushes leave two groups, because the group already on the stack is moved to the top
    // and not added again.
    EXPECT_EQ(UiFrame::UiStack().size(), 2u) << names.back();
    EXPECT_TRUE(top->IsActive()) << names.back();
    EXPECT_EQ(top->Get<Screen>()->refreshes, c.refreshes) << names.back() << c.hideTopFirst;
    UiFrame::Pop();
    // With PanelA brought up from below, this pop must uncover PanelB. A stale second entry for
    // the popped group would show here as a dead reference or a wrong size.
    ASSERT_EQ(UiFrame::UiStack().size(), 1u) << names.back();
    EXPECT_TRUE(UiFrame::UiStack().back()) << names.back();
    EXPECT_TRUE(UiFrame::UiStack().back()->IsActive()) << names.back();
    UiFrame::Pop();
    Frames();
  }
}

TEST_F(FrameUiGroups, SelectorsGetTheGroupsMethodsByName) {
  UiFrame::Push("PanelA");
  const Ref<Screen> screen = Top();
  const std::vector<Ref<UiSelect>>& selects = screen->UiSelects();
  // Inactive selectors are collected too, in the order of the XML, which is why index 0 is UisLang
  // and index 1 is UisHidden.
  ASSERT_EQ(selects.size(), 2u);
  ASSERT_TRUE(selects[0]->Click);
  // Screen has no UisHidden_Click, so that selector's Click stays empty and has to be tested
  // before it is called.
  EXPECT_FALSE(selects[1]->Click);
  EXPECT_TRUE(selects[0]->isON);
  EXPECT_FALSE(selects[1]->isON);
  Frames();
  Tap("UisLang/Options/En");
  EXPECT_EQ(screen->langClicks, 1);
  EXPECT_EQ(selects[0]->GetSelectedIdx(), 0);
  selects[0]->TurnOff();
  EXPECT_FALSE(selects[0]->GetObject().IsActive());
}

TEST_F(FrameUiGroups, AWaitForASelectionShowsTheSelectorAndEndsWithAClickOrWithTheSelector) {
  UiFrame::Push("PanelA");
  const Ref<Screen> screen = Top();
  const Ref<UiSelect> lang = screen->UiSelects()[0];
  // Switched off first, so that the wait itself has to bring the selector up.
  lang->TurnOff();
  Frames();
  // The selector is shown before the task first yields: the next two checks pass without a frame
  // in between.
  const Task<> chosen = UiFrame::Its().WaitingForSelect("UisLang");
  EXPECT_TRUE(lang->GetObject().IsActive());
  EXPECT_TRUE(lang->waitingSelect);
  Frames(3);
  EXPECT_FALSE(chosen.IsDone());
  Tap("UisLang/Options/En");
  Frames();
  EXPECT_TRUE(chosen.IsDone());
  // The group's own click method still runs during a wait; the wait does not replace it.
  EXPECT_EQ(screen->langClicks, 1);
  EXPECT_FALSE(lang->waitingSelect);
  // A wait that ends with a click also puts the selector away again.
  EXPECT_FALSE(lang->isON);
  EXPECT_FALSE(lang->GetObject().IsActive());

  // A selector that goes while it is waited for ends the wait.
  const Task<> abandoned = UiFrame::Its().WaitingForSelect("UisLang");
  // Takes the selector away with its group. Without an end to the wait here, whoever awaits the
  // task would hang for good.
  UiFrame::Pop();
  Frames(2);
  EXPECT_TRUE(abandoned.IsDone());
  // A name that no selector has gives a task that is already done.
  EXPECT_TRUE(UiFrame::Its().WaitingForSelect("UisMissing").IsDone());
}

TEST_F(FrameUiGroups, AnEffectIsMadeOnceUnderItsOwnerAndPooledChildrenWait) {
  const Ref<Object> owner = Object::Create("Cell", UiFrame::Its().UIParent);
  const Ref<Object> effect = GetAnimEffectUnder(*owner, "Sparkle");
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->Name(), "AnimEffectSparkle");
  // The effect is found again under its owner by its prefixed name, so asking or playing
  // repeatedly leaves a single child.
  EXPECT_EQ(GetAnimEffectUnder(*owner, "Sparkle"), effect);
  EXPECT_TRUE(PlayAnimEffectUnder(*owner, "Sparkle")->IsPlaying());
  EXPECT_EQ(owner->ChildCount(), 1);
  EXPECT_FALSE(GetAnimEffectUnder(*owner, "Missing"));

  // With true, the children go to the pool under their own names and are not destroyed, so the
  // effect is counted there.
  DeleteChildren(*owner, true);
  EXPECT_EQ(GOPool::Its().Count("AnimEffectSparkle"), 1);
}

TEST_F(FrameUiGroups, ABlockedGroupStaysUnrefreshedUntilAsked) {
  UiFrame::Push("PanelA");
  const Ref<Screen> screen = Top();
  screen->GetObject().SetActive(false);
  UiFrame::BlockUiGroupRefresh();
  // Showing the group would normally refresh it, but the block holds that back. Lifting the block
  // does not make up for it, so the count stays at 1 and the group reports itself unrefreshed.
  screen->GetObject().SetActive(true);
  UiFrame::AllowUiGroupRefresh();
  EXPECT_EQ(screen->refreshes, 1);
  EXPECT_FALSE(screen->IsRefreshed());
  screen->TryRefresh();
  // Does nothing, as the call before it has already refreshed the group. Only true forces another
  // refresh.
  screen->TryRefresh();
  EXPECT_EQ(screen->refreshes, 2);
  screen->TryRefresh(true);
  EXPECT_EQ(screen->refreshes, 3);
}

TEST_F(FrameUiGroups, OutsideSelfOnlyModePushesGoToTheGamesPanelStack) {
  Shared<roads::StartScene>().useSelfOnly = false;
  CrossInvocation::Its();  // asks the game for its callbacks first, which these then replace
  std::vector<std::string> calls;
  // These entries take the place of the game's own push and pop callbacks, which is why
  // CrossInvocation has to be created earlier.
  Global::Its().ToPool(FrameConst::GlobalKey::PushUi_UseNotSelf,
                       CrossInvocation::PushUi([&](const std::string& name, bool hide) {
                         calls.push_back(name + (hide ? " hiding" : " over"));
                       }));
  Global::Its().ToPool(FrameConst::GlobalKey::PopUi_UseNotSelf,
                       CrossInvocation::PopUi([&](int n) { calls.push_back("pop " + std::to_string(n)); }));
  // Without a second argument the push asks for the current panel to be hidden.
  UiFrame::Push("HomePanel");
  UiFrame::Push("PanelA", false);
  UiFrame::Pop(2);
  EXPECT_THAT(calls, ElementsAre("HomePanel hiding", "PanelA over", "pop 2"));
  // The frame's own stack is untouched when the game handles the panels.
  EXPECT_TRUE(UiFrame::UiStack().empty());
}

}  // namespace
}  // namespace zembrel::frame

namespace zembrel::frame {
namespace {

using FrameSelectors = test::EngineTest;

// Names run from O0 upwards, so an expected slice can be read off directly: page 3 of 4 per page
// starts at O8.
std::string Options(int count) {
  std::string options;
  for (int i = 0; i < count; ++i) options += fmt::format(R"(<Image name="O{}" size="100 100"/>)", i);
  return options;
}

// Ten options at four a page make three pages, and a page number outside 1 to 3 is brought back to
// the nearest one. With no options the current page and the total are both 0.
TEST_F(FrameSelectors, PagesShowTheirSliceAndStopAtTheEnds) {
  const struct {
    int options;
    int toPage;
    int shownPage;
    std::vector<std::string> shown;
    int pageSize = 4;
  } cases[] = {
      {10, 3, 3, {"O8", "O9"}},
      {10, 4, 3, {"O8", "O9"}},
      {10, 0, 1, {"O0", "O1", "O2", "O3"}},
      {0, 1, 0, {}},
      {10, std::numeric_limits<int>::max(), 3, {"O8", "O9"}},
      {3, 2, 1, {"O0", "O1", "O2"}, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    const Ref<Object> object =
        Build(fmt::format(R"(<frame.UiSelectPage name="Pages" pageSize="{}"><Object name="Options">{}</Object>
          </frame.UiSelectPage>)",
                          c.pageSize, Options(c.options)));
    const Ref<UiSelectPage> pages = object->Get<UiSelectPage>();
    pages->TryInit();
    std::vector<std::string> names;
    for (const Ref<Object>& shown : pages->TurnToPage(c.toPage)) names.push_back(shown->Name());
    EXPECT_EQ(names, c.shown) << c.options << " " << c.toPage;
    EXPECT_EQ(pages->currentPage, c.shownPage);
    // Rounds up without adding the page size first, since options + pageSize - 1 would overflow
    // for the largest int. For 10 and 4: 9 / 4 + 1 = 3; for 3 and the largest int: 0 + 1 = 1.
    EXPECT_EQ(pages->totalPages, c.options == 0 ? 0 : (c.options - 1) / c.pageSize + 1);
    object->DestroyNow();
  }
}

// Vertical case: a width of 330 holds three cells of 100 with gaps of 10, so 7 options need 3
// rows, and 3 * 100 + 2 * 10 = 320 is the height. The horizontal case does the same with its
// columns. Only the scrolling direction is fitted; the other size stays as given.
TEST_F(FrameSelectors, AScrollSelectorFitsItsGrid) {
  const struct {
    const char* type;
    const char* size;
    int options;
    Vec2 fitted;
    const char* cell = "100 100";
    const char* spacing = "10 10";
  } cases[] = {
      {"Vertical", "330 10", 7, {330, 320}},
      {"Horizontal", "10 330", 8, {320, 330}},
      // Cells of no width fit every option on one line; a grid with no room at all, or less than none, one a line.
      {"Vertical", "330 10", 7, {330, 150}, "0 150", "0 10"},
      {"Vertical", "0 10", 3, {0, 320}, "0 100", "0 10"},
      {"Horizontal", "10 330", 3, {320, 330}, "100 -5", "10 -5"},
  };
  for (const auto& c : cases) {
    const bool vertical = c.type == std::string_view("Vertical");
    const Ref<Object> object =
        Build(fmt::format(R"(<frame.UiSelectScroll name="List" scrollType="{}" size="100 100">
        <ScrollView content="Options" vertical="{}" horizontal="{}"/>
        <GridLayout name="Options" size="{}" cellSize="{}" spacing="{}">{}</GridLayout></frame.UiSelectScroll>)",
                          c.type, vertical, !vertical, c.size, c.cell, c.spacing, Options(c.options)));
    const Ref<UiSelectScroll> list = object->Get<UiSelectScroll>();
    list->RefreshLayout();
    EXPECT_EQ(object->Find("Options")->SizeDelta(), c.fitted) << c.type << " " << c.cell;
    // Scrolled away, a refresh of its layout brings the list back to its start.
    const Ref<Scroller> scroll = object->Get<Scroller>();
    // Halfway along, so that staying put and returning to the start give different results.
    scroll->SetOffset(scroll->Range() / 2.0f);
    list->RefreshLayout();
    EXPECT_EQ(vertical ? scroll->VerticalNormalizedPosition() : scroll->HorizontalNormalizedPosition(), 0) << c.type;
    object->DestroyNow();
  }
}

// Close is an image beside Options, not one of them: tapping it switches the whole selector off
// instead of clicking.
TEST_F(FrameSelectors, ADisabledSelectorsOptionsDoNotClick) {
  const Ref<Canvas> screen = Canvas::Create();
  const Ref<Object> object = Build(R"(<frame.UiSelect name="Sel"><Object name="Options">
      <Image name="A" size="200 200"/></Object><Image name="Close" pos="300 0" size="150 150"/></frame.UiSelect>)",
                                   screen->GetObject());
  const Ref<UiSelect> select = object->Get<UiSelect>();
  int clicks = 0;
  Frames();
  select->Click = [&] { ++clicks; };
  // Stops the click without hiding anything, so the same tap works again as soon as the flag is
  // back.
  select->enableSelect = false;
  TryTap("Sel/Options/A");
  EXPECT_EQ(clicks, 0);
  select->enableSelect = true;
  Tap("Sel/Options/A");
  EXPECT_EQ(clicks, 1);
  Tap("Sel/Close");
  EXPECT_FALSE(object->IsActive());
  EXPECT_FALSE(select->isON);
}

}  // namespace
}  // namespace zembrel::frame

namespace zembrel::frame {
namespace {

TEST_F(FrameSelectors, OptionsAddedByARefreshAreLaidOutAtOnce) {
  const Ref<Object> object =
      Build(R"(<frame.UiSelect name="List"><ColumnLayout name="Options" size="300 600" spacing="10"/>
    <Image name="Row" size="300 100" active="false"/></frame.UiSelect>)");
  const Ref<UiSelect> list = object->Get<UiSelect>();
  // The row serves as the pattern for new options. It is inactive itself, so every option made
  // from it has to be switched on.
  list->option = object->Find("Row");
  list->TryInit();
  list->Refresh = [&] {
    for (int i = 0; i < 3; ++i) list->AddOption()->SetActive(true);
  };
  list->TurnOn(true);
  ASSERT_EQ(list->GetOptionsCount(), 3);
  // No frame has run since the options were added, so the layout must already be done. From the
  // first row to the third is two steps of 100 + 10, which makes 220.
  EXPECT_NEAR(list->GetOption(0)->LocalPosition().y - list->GetOption(2)->LocalPosition().y, 220, 1e-3);
  EXPECT_EQ(list->uiOptions.size(), 3u);
}

TEST_F(FrameSelectors, OptionsRemovedBeforeARefillAreGoneFromTheCountAtOnce) {
  const Ref<Object> object = Build(R"(<frame.UiSelect name="List"><ColumnLayout name="Options" size="300 600"/>
    <Image name="Row" size="300 100" active="false"/></frame.UiSelect>)");
  const Ref<UiSelect> list = object->Get<UiSelect>();
  list->option = object->Find("Row");
  list->TryInit();
  // Both ways of removing must give the same count at once, even if the old objects still exist
  // until the end of the frame.
  for (const bool immediately : {false, true}) {
    list->Refresh = [&] {
      list->RemoveAllOptions(immediately);
      for (int i = 0; i < 2; ++i) list->AddOption()->SetActive(true);
    };
    list->TurnOn(true);
    std::vector<Ref<Object>> first;
    list->VisitOptions([&](int, Ref<Object> option) { first.push_back(option); });
    // Runs Refresh again: the two options noted in first are removed and two others take their
    // place within one call.
    list->TurnOn(true);
    ASSERT_EQ(list->GetOptionsCount(), 2) << immediately;
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(list->GetOption(i)->IsActive()) << immediately;
      // An old option still waiting to be destroyed must not be returned in place of the new one.
      EXPECT_NE(list->GetOption(i), first[i]) << immediately;
    }
    EXPECT_EQ(list->uiOptions.size(), 2u) << immediately;
    Frames();
    // After a frame the old options are really gone, not just left out of the count.
    for (const Ref<Object>& removed : first) EXPECT_FALSE(removed) << immediately;
  }
}

}  // namespace
}  // namespace zembrel::frame

namespace zembrel::frame {
namespace {

TEST_F(FrameSelectors, ExtendedOptionsReportTheirLongPressAndOptionsGoWithTheSelectorWhenAsked) {
  const Ref<Canvas> screen = Canvas::Create();
  const Ref<Object> object =
      Build(R"(<Object name="Window"><frame.UiSelect name="Sel" useExOption="true" deleteOptionsWhenOff="true">
      <Object name="Options"><Image name="A" pos="-200 0" size="150 150"/><Image name="B" pos="200 0" size="150 150"/>
      </Object></frame.UiSelect></Object>)",
            screen->GetObject());
  const Ref<UiSelect> select = object->Find("Sel")->Get<UiSelect>();
  std::vector<std::string> heard;
  // The name of the pressed option is already set when PressingStart runs, so a handler can tell
  // which option is held.
  select->PressingStart = [&] { heard.push_back("start " + select->lastOptionName); };
  select->Pressing = [&] { heard.push_back("pressing"); };
  select->PressingEnd = [&] { heard.push_back("end"); };
  select->Click = [&] { heard.push_back("click " + std::to_string(select->GetSelectedIdx())); };
  Frames();
  const Ref<UiOptionEx> b = select->GetOption(1)->Get<UiOptionEx>();
  ASSERT_TRUE(b);
  // An extended option takes the place of the plain one and is not added beside it.
  EXPECT_FALSE(select->GetOption(0)->Get<UiOption>());

  Tap("Sel/Options/A");
  // Calls the press interface directly, so the pointer can stay down for a chosen number of frames
  // before it is released.
  static_cast<IPressHandler&>(*b).OnPointerDown({.position = ScreenPosition(b->GetObject())});
  Frames(21);
  static_cast<IPressHandler&>(*b).OnPointerUp({.position = ScreenPosition(b->GetObject())});
  // The hold on B is reported as start, pressing and end, with no click at its release. The short
  // tap on A gives a click and none of the three.
  EXPECT_THAT(heard, ElementsAre("click 0", "start B", "pressing", "end"));

  // Switched off, the selector destroys its options at once.
  object->SetActive(false);
  EXPECT_EQ(select->GetOptionsCount(), 0);
}

}  // namespace
}  // namespace zembrel::frame

namespace zembrel::frame {
namespace {

TEST_F(FrameSelectors, PageButtonsTurnThePagesAndReportTheirPresses) {
  // The frame's clock runs the first layout, put off to the end of the frame.
  Object::Create("Activing")->Add<Activing>();
  const Ref<Canvas> screen = Canvas::Create();
  const Ref<Object> object =
      Build(fmt::format(R"(<frame.UiSelectPage name="Pages" pageSize="4"><Object name="Options">{}</Object>
        <Image name="PrevPage" pos="-300 0" size="150 150"/><Image name="NextPage" pos="300 0" size="150 150"/>
        </frame.UiSelectPage>)",
                        Options(10)),
            screen->GetObject());
  const Ref<UiSelectPage> pages = object->Get<UiSelectPage>();
  std::vector<std::string> heard;
  pages->OptionAnimDown = [&] { heard.push_back("down"); };
  pages->OptionAnimUp = [&] { heard.push_back("up"); };
  Frames();
  EXPECT_EQ(pages->currentPage, 1);
  // The third tap is on the last page already, so the number stays at 3.
  for (const int expected : {2, 3, 3}) {
    Tap("Pages/NextPage");
    EXPECT_EQ(pages->currentPage, expected);
  }
  // Page 3 holds O8 and O9; O7 belongs to page 2 and must be hidden.
  EXPECT_TRUE(object->Find("Options/O9")->IsActive());
  EXPECT_FALSE(object->Find("Options/O7")->IsActive());
  Tap("Pages/PrevPage");
  EXPECT_EQ(pages->currentPage, 2);
  // Four taps, each with a down and an up. The tap that could not turn the page is reported like
  // the others.
  EXPECT_EQ(heard.size(), 8u);
  EXPECT_EQ(heard.front(), "down");
  EXPECT_EQ(heard.back(), "up");
}

}  // namespace
}  // namespace zembrel::frame
