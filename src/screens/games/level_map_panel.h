#pragma once

#include <vector>

#include "ui/ui_panel.h"

namespace zembrel::screens {

// One row of a level map. Field: allObjects (the places where its level can stand, from the left).
class LevelObject : public Component {
 public:
  static void Describe(Fields<LevelObject>& f) { f.Add(FIELD(allObjects)); }

  // Rows count from 0. Their levels wind from side to side.
  void ShowRow(int row);

 private:
  std::vector<Ref<Object>> allObjects;
};

// A winding path of levels; "WoodLevelPanel" and "BlueLevelPanel" are its two looks.
//
// Fields: levelObjectParent, levelObject (the row to copy), rowCount (15).
class LevelMapPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<LevelMapPanel>& f);

 private:
  void OnCreate() override;
  void CreateLevelObject();

  Ref<Object> levelObjectParent;
  Ref<LevelObject> levelObject;
  int rowCount = 15;
};

// Opens the two level maps.
class MiniGamePage : public Component {
 public:
  static void Describe(Fields<MiniGamePage>& f);

  void PushWoodPanel();
  void PushBluePanel();
};

}  // namespace zembrel::screens
