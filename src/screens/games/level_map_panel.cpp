/*
 * Lays out a map's rows from one template, numbering them and winding their levels, and opens the
 * two maps by panel name.
 */
#include "screens/games/level_map_panel.h"

#include "engine/canvas/text.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

void Push(const char* panel) { social::Container::Instance()->MainUIStack()->PushAsync(panel, false).Forget(); }

}  // namespace

ZEMBREL_COMPONENT(LevelObject);

void LevelObject::ShowRow(int row) {
  const int last = static_cast<int>(allObjects.size()) - 1;
  // A triangle wave: with five places `last` is 4, and rows 0 to 8 stand at 0, 1, 2, 3, 4, 3, 2,
  // 1, 0. A single place is handled apart, as the remainder would divide by zero.
  const int place = last > 0 ? last - std::abs(row % (2 * last) - last) : 0;
  for (int i = 0; i <= last; ++i) allObjects[i]->SetActive(i == place);
  GetObject().SetActive(true);
  // Rows count from 0 but show from 1. `at` raises if the row has no places.
  allObjects.at(place)->GetInChildren<Text>(Inactive::Include)->SetText(std::to_string(row + 1));
}

ZEMBREL_COMPONENT(LevelMapPanel);

void LevelMapPanel::Describe(Fields<LevelMapPanel>& f) {
  f.Base<UIPanel>().Add(FIELD(levelObjectParent)).Add(FIELD(levelObject)).Add(FIELD(rowCount));
}

void LevelMapPanel::OnCreate() {
  UIPanel::OnCreate();
  CreateLevelObject();
}

void LevelMapPanel::CreateLevelObject() {
  for (int row = 0; row < rowCount; ++row) Instantiate(levelObject, levelObjectParent)->ShowRow(row);
}

ZEMBREL_COMPONENT(MiniGamePage);

void MiniGamePage::Describe(Fields<MiniGamePage>& f) {
  f.Method("PushWoodPanel", &MiniGamePage::PushWoodPanel).Method("PushBluePanel", &MiniGamePage::PushBluePanel);
}

void MiniGamePage::PushWoodPanel() { Push("WoodLevelPanel"); }

void MiniGamePage::PushBluePanel() { Push("BlueLevelPanel"); }

}  // namespace zembrel::screens
