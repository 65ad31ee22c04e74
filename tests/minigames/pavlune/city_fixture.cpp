/*
 * Builds a playable city level without the real screens: a signed-in player, the play engine with
 * its collaborators, and a panel stack fed by small templates. SetUp wires these together,
 * StartLevel then runs a level made from generated XML, and entering the game panel hands the
 * engine its bar of slots. After that, tests tap items through Pick and read the outcome from the
 * bar, the goal counts or the top panel.
 */
#include "city_fixture.h"
#include "minigames/pavlune/quote_helper.h"

#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/core/shared.h"
#include "engine/sprites/world_sprite.h"

namespace zembrel::pavlune::test {

ZEMBREL_COMPONENT(CityPanels);
ZEMBREL_COMPONENT(TestGamePanel);
ZEMBREL_COMPONENT(TestGoalsBar);

// Builds seven slots in a row at x = 0, 1.5, ... 9, each with its own flight anchors. They must
// exist before OnEnter, which initialises the container that holds them.
void TestGamePanel::OnCreate() {
  UIPanel::OnCreate();
  const Ref<Object> bar = Object::Create("Bar", GetObject());
  containers = bar->Add<ItemContainers_Pavlune>();
  for (int i = 0; i < 7; ++i) {
    const Ref<Object> slotObject = Object::Create(fmt::format("Slot{}", i), bar);
    slotObject->SetLocalPosition(Vec3(i * 1.5f, -20, 0));
    const auto slot = slotObject->Add<ItemSingleContainer_Pavlune>();
    slot->defaultP1 = Object::Create("P1", slotObject);
    slot->defaultP1->SetLocalPosition(Vec3(0, 1, 0));
    slot->defaultP2 = Object::Create("P2", slotObject);
    slot->defaultP2->SetLocalPosition(Vec3(0, 2, 0));
    slot->defaultCenterPos = Object::Create("Centre", slotObject);
    slot->platform = Object::Create("Platform", slotObject)->Add<Image>();
    // Links neighbours both ways before the new slot is appended, while back() is still the one to
    // its left. The first slot keeps no previous and the last no next.
    if (!containers->_containers.empty()) {
      slot->previousContainer = containers->_containers.back();
      containers->_containers.back()->nextContainer = slot;
    }
    containers->_containers.push_back(slot);
  }
}

// Finds the engine through the service registry, so SetUp must have registered it before this
// panel opens.
Task<> TestGamePanel::OnEnter(CancellationToken) {
  const auto game = pavlune::Service<pavlune::GamePlay_Pavlune>();
  game->SetGamePanel(this, this);
  containers->Init();
  co_return;
}

// Starts from an empty map so that ids of an earlier level don't linger. Six "Goal" items give
// counts["Goal"] = 6, which clicks lower and undos raise.
Task<> TestGoalsBar::Init(ItemLists goalDic) {
  counts.clear();
  for (const auto& [id, items] : goalDic) counts[id] = static_cast<int>(items.size());
  co_return;
}

void CityTest::SetUp() {
  player = AddPlayer("ann");
  Provide<social::IProgress>(MakeProgress());
  for (const std::string name : {"HomePanel_Pavlune", "TimeUpPanel_Pavlune", "OutOfSlotsPanel_Pavlune",
                                 "FailedPanel_Pavlune", "VictoryPanel_Pavlune", "PausePanel_Pavlune"}) {
    if (!Shared<Templates>().Has(name)) Shared<Templates>().AddText(name, "<UIPanel/>");
  }
  if (!Shared<Templates>().Has("GamePanel_Pavlune"))
    Shared<Templates>().AddText("GamePanel_Pavlune", "<pavlune.TestGamePanel/>");

  const Ref<Object> root = Object::Create("CityGame");
  game = root->Add<GamePlay_Pavlune>();
  game->levelContainer = Object::Create("Level", root);
  game->compassNeedle = Object::Create("Needle", root);
  game->compassNeedle->SetActive(false);
  goals = Object::Create("Goals", root)->Add<TestGoalsBar>();
  game->goalsBar = goals;
  const Ref<Object> canvas = Object::Create("Canvas", root);
  stack = canvas->Add<ui::UIStack>();
  stack->SetFactory(canvas->Add<CityPanels>());
  game->canvas = canvas;
  // As the entry registers them for a visit.
  Pavlune_QuoteHelper::Instance()->AddService(game);
  Pavlune_QuoteHelper::Instance()->AddService(std::make_shared<PlayerDBCache_Pavlune>());
  game->Init(nullptr);
  Await(game->ShowBoosterSelectPanel());
  Settle();
}

// Items of one id stand 2 apart in a row whose place comes from the id's first letter. For "Goal",
// 'G' is 71, so x starts at 90 + 71 % 7 = 91 and y is -10 + (71 % 5) * 4 = -6. Ids that share a
// first letter overlap.
std::string CityTest::Items(const std::string& id, int count, const std::string& extra) {
  std::string xml;
  for (int i = 0; i < count; ++i) {
    xml += fmt::format(
        R"(<Object name="{0}{1}" pos="{2} {3}"><pavlune.Item_MorvaneEditor _itemName="{0}" barSize="1 1" {4}/>)"
        R"(<SpriteRenderer name="Look" size="60 60"/><BoxCollider2D/></Object>)",
        id, i, 90 + i * 2 + static_cast<int>(id[0] % 7), -10 + static_cast<int>(id[0] % 5) * 4, extra);
  }
  return xml;
}

Ref<Object> CityTest::LevelTemplate(const std::string& settings, const std::string& board, const std::string& target,
                                    const std::string& groups, const std::string& paths) {
  // Counts across all tests of the process, so each template gets a name of its own.
  static int made = 0;
  const std::string name = fmt::format("TestLevel{}", ++made);
  Shared<Templates>().AddText(
      name, fmt::format(R"(<Object><pavlune.LevelSettings {}/><Object name="Map"><Object name="Board">{}</Object>)"
                        R"(<Object name="Target">{}</Object><Object name="Group">{}</Object>)"
                        R"(<Object name="PathRoot">{}</Object></Object></Object>)",
                        settings, board, target, groups, paths));
  return Shared<Templates>().Prototype(name);
}

void CityTest::StartLevel(Ref<Object> levelTemplate) {
  game->UsePreloadedLevel(levelTemplate);
  Await(game->StartGame());
  Frames(3);
}

// Needs a started level; the reference cast throws std::bad_cast if the panel is of another type.
TestGamePanel& CityTest::Panel() const { return dynamic_cast<TestGamePanel&>(*game->GamePanelObject()); }

// Searches goals before board items, and returns null when no clickable item of that id is left
// off the bar.
Ref<ClickableItem_Pavlune> CityTest::OnMap(const std::string& id) const {
  for (const auto* registry : {&game->GoalItems(), &game->BoardItems()}) {
    for (const auto& [key, items] : registry->Lists()) {
      if (key != id) continue;
      for (const auto& item : items) {
        if (item && item->clickable && !item->isOnBar) return item;
      }
    }
  }
  return nullptr;
}

void CityTest::Pick(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    // Looked up afresh for each tap, so a repeated id can move on to the next item. A missing one
    // fails the test but the remaining taps still run.
    const auto item = OnMap(id);
    EXPECT_TRUE(item) << "no " << id << " on the map";
    if (item) game->OnItemClicked(item);
    Wait(0.05);
  }
  Wait(1.5);
}

std::vector<std::string> CityTest::BarIds() const {
  std::vector<std::string> ids;
  for (const auto& item : Bar().GetItemList()) ids.push_back(item->id);
  return ids;
}

std::string CityTest::TopPanel() const {
  const auto top = stack->TopPanel();
  return top ? top->GetObject().Name() : "";
}

}  // namespace zembrel::pavlune::test
