/*
 * Fills the play field for one level: it sizes the walls, then copies item templates into the
 * field's item list and writes the goal and board counts that picks later run down. The walls come
 * first, because items drop between them, and the day's animals must be settled before `Build`
 * resolves their ids. Placement and choice draw on one shared generator, so adding or reordering a
 * draw changes the layout that follows from a seed. Past the first level, a goal or board entry
 * without a template gets a drawn substitute.
 */
#include "minigames/droviq/play/level_builder.h"

#include <set>

#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/world.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/sound_names.h"
#include "minigames/droviq/quote_helper.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kDropHeight = 8;
constexpr float kGridSpacing = 2.8f;
constexpr float kGridHeight = 3;
// The order matters: `PrepareAnimalKey` picks the first animal by its index here.
constexpr std::string_view kMovingAnimals[] = {"movingChicken", "movingDuck", "movingGoose"};
constexpr int kMostBonusPairs = 3;

Random& Draws() { return Shared<Random>(); }

// An empty or reversed range gives its midpoint and takes no draw: 3 to 1 gives 2.
float Uniform(float min, float max) { return min < max ? Draws().Range(min, max) : (min + max) / 2; }

}  // namespace

// Each wall's centre is raised by half its height, so it stands on the floor. The fallback zone of
// 8 by 10 serves when there is no play config.
void LevelBuilder::InitializeSurrounding() {
  DroviqGamePlayConfig* config = Droviq_GamePlayerManager::GamePlayConfig();
  const Vec2 zone = config ? config->GamePlayZone : Vec2(8, 10);
  const FieldWalls walls = field.Walls();
  const float t = walls.thickness;
  const float h = walls.height;
  const float floor = Droviq_GamePlayerManager::FloorY();
  const auto place = [&](const Ref<BoxCollider>& wall, Vec3 centre, Vec3 size) {
    if (!wall) return;
    wall->GetObject().SetWorldPosition(centre + Vec3(0, floor + h / 2, 0));
    wall->SetSize(size);
  };
  // The near and far walls have their inner faces on the zone's edge: with a depth of 10 and a
  // thickness of 1, the near centre is at -5.5 and its face at -5. Twice the zone's width makes
  // them run past the side walls, so the corners stay closed.
  place(walls.near, {0, 0, -zone.y / 2 - t / 2}, {2 * zone.x, h, t});
  // The side walls reach 0.2 of their thickness into the zone: with a width of 8 and a thickness
  // of 1, the centre is at -4.3 and the inner face at -3.8.
  place(walls.left, {-zone.x / 2 - 0.3f * t, 0, 0}, {t, h, 2 * zone.y});
  place(walls.far, {0, 0, zone.y / 2 + t / 2}, {2 * zone.x, h, t});
  place(walls.right, {zone.x / 2 + 0.3f * t, 0, 0}, {t, h, 2 * zone.y});
}

void LevelBuilder::PrepareAnimalKey(int storedLevel) {
  std::vector<std::string> candidates(std::begin(kMovingAnimals), std::end(kMovingAnimals));
  // Seeding the shared generator makes the draws below repeat for the same stored level and day,
  // and later draws from it continue the same sequence.
  Draws().Seed(storedLevel);
  const int day = DateTime::Utc(Time::Now()).DayOfWeek();
  std::size_t first = 0;
  if (day == 1 || day == 2) {
    first = 0;
  } else if (day == 3 || day == 4) {
    first = 1;
  } else if (day == 5 || day == 6) {
    first = 2;
  } else {
    first = static_cast<std::size_t>(Draws().Index(candidates.size()));
  }
  movingAnimal_1 = candidates[first];
  // Each animal chosen leaves the list, so the three always differ. On day 3 the first is the
  // duck, the second is drawn from chicken and goose, and the third is the one left over.
  candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(first));
  const std::size_t second = static_cast<std::size_t>(Draws().Index(candidates.size()));
  movingAnimal_2 = candidates[second];
  candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(second));
  movingAnimal_3 = candidates.front();
}

// The new item joins the level's list here but not its counts; a caller whose items count towards
// the level adds them itself.
Ref<ClickableInGameItem> LevelBuilder::Spawn(const Ref<ClickableInGameItem>& model, const std::string& name) {
  const FieldWalls walls = field.Walls();
  // Between the walls' inner faces.
  const auto [xMin, xMax] = walls.left && walls.right ? walls.XRange(0.5f, 0) : std::pair{-3.f, 3.f};
  const float x = Uniform(xMin, xMax);
  const auto [zMin, zMax] = walls.near && walls.far ? walls.ZRange(0.5f, 0) : std::pair{-4.f, 4.f};
  const float z = Uniform(zMin, zMax);
  const Ref<ClickableInGameItem> item = Instantiate(model, &field.GetObject());
  Object& object = item->GetObject();
  object.SetName(name);
  object.SetWorldPosition({x, Droviq_GamePlayerManager::FloorY() + kDropHeight, z});
  object.SetLocalScale(field.defaultScale);
  // Separate statements fix the order of the three draws; as arguments of one call they could be
  // evaluated in any order.
  const float a = static_cast<float>(Draws().Range(0, 360));
  const float b = static_cast<float>(Draws().Range(0, 360));
  const float c = static_cast<float>(Draws().Range(0, 360));
  object.SetLocalRotation(Vec3(a, b, c));
  field.Level().items.push_back(item);
  return item;
}

std::string LevelBuilder::KeyOf(const std::string& id) const {
  if (id == "movingAnimal_1") return movingAnimal_1;
  if (id == "movingAnimal_2") return movingAnimal_2;
  if (id == "movingAnimal_3") return movingAnimal_3;
  return id;
}

// Null when there is no level manager or no such model, which callers must handle.
Ref<ClickableInGameItem> LevelBuilder::TemplateOf(const std::string& id) const {
  LevelManager_Droviq* levels = Droviq_GamePlayerManager::Levels();
  if (!levels) return nullptr;
  const ModelData::ModelDic& models = levels->GetModelDic();
  const auto found = models.find(KeyOf(id));
  return found == models.end() ? nullptr : found->second;
}

void LevelBuilder::Build(int levelIndex, const LevelInfo_Droviq& info) {
  if (levelIndex == 0) return GenerateFirstLevelItem(info);
  LevelManager_Droviq* levels = Droviq_GamePlayerManager::Levels();
  std::vector<std::string> keys;
  if (levels) {
    for (const auto& [id, model] : levels->GetModelDic()) keys.push_back(id);
  }
  // Goals and board share `keys`, so an item drawn for an open goal entry cannot be drawn again
  // for the board.
  SelectAndGenerateInGameItem(levelIndex, info.goals, true, keys);
  const GameDataManager_Droviq* data = Droviq_GamePlayerManager::GameDataManager();
  const int played = data ? PlaysOf(data->GameData, levelIndex) : 0;
  SelectAndGenerateInGameItem(levelIndex, info.DeserializedBoard(played), false, keys);
  GenerateBattlePassItem(levelIndex, info);
}

// Only the goals, in a grid, at rest.
void LevelBuilder::GenerateFirstLevelItem(const LevelInfo_Droviq& info) {
  FieldLevel& level = field.Level();
  int k = 0;
  for (const ItemInfo_Droviq& goal : info.goals) {
    const Ref<ClickableInGameItem> model = TemplateOf(goal.id);
    // A goal of 0 would have no item to pick and so never leave the goal counts, and the level
    // could not be won.
    if (goal.count <= 0) {
      LogError("The first level asks for {} of its goal {}; the goal is left out", goal.count, goal.id);
      continue;
    }
    if (!model) {
      LogError("The first level names {}, which has no item", goal.id);
      continue;
    }
    for (int i = 0; i < goal.count; ++i) {
      const Ref<ClickableInGameItem> item = Instantiate(model, &field.GetObject());
      Object& object = item->GetObject();
      object.SetName(goal.id);
      object.SetLocalScale(field.defaultScale);
      // One row a goal, one column an item: the first three columns stand at x -2.8, 0 and 2.8,
      // and rows step through z alike.
      object.SetWorldPosition({kGridSpacing * static_cast<float>(i) - kGridSpacing,
                               Droviq_GamePlayerManager::FloorY() + kGridHeight,
                               kGridSpacing * static_cast<float>(k) - kGridSpacing});
      object.SetLocalRotation(Vec3(0));
      // The grid stands upright: a bump from a neighbour, a shuffle or a throw back onto the field turns none of it.
      if (const Ref<RigidBody> body = item->Body()) body->SetFreezeRotation({.x = true, .y = true, .z = true});
      level.items.push_back(item);
    }
    // Keyed by the template's own id, since picks are counted by item id and not by object name.
    // `k` advances only for a goal laid out, so a skipped one leaves no empty row.
    level.counts.goals[model->id] = goal.count;
    ++k;
  }
}

void LevelBuilder::SelectAndGenerateInGameItem(int levelIndex, const ItemList& list, bool goals,
                                               std::vector<std::string>& keys) {
  LevelManager_Droviq* levels = Droviq_GamePlayerManager::Levels();
  if (!levels) return;
  const ModelData::ModelDic& models = levels->GetModelDic();
  GoalCount& counts = field.Level().counts;
  // A walking animal's id names the animal that it stands for today.
  std::set<std::string> named;
  for (const ItemInfo_Droviq& entry : list) named.insert(IsMovingAnimalId(entry.id) ? KeyOf(entry.id) : entry.id);
  for (const ItemInfo_Droviq& entry : list) {
    // None of it to lay out, and so nothing to count: a difficulty may take a board entry down to nothing or below.
    if (entry.count <= 0) {
      if (goals)
        LogError("Level {} asks for {} of its goal {}; the goal is left out", levelIndex, entry.count, entry.id);
      continue;
    }
    Ref<ClickableInGameItem> model = entry.id == kAnyItemId ? nullptr : TemplateOf(entry.id);
    if (!model) {
      // "?" and unknown ids draw from the items this list does not name.
      std::vector<std::string> eligible;
      for (const std::string& key : keys) {
        if (!named.contains(key)) eligible.push_back(key);
      }
      // Skipped before it is counted, so no goal is left without items to meet it.
      if (eligible.empty()) {
        LogError("Level {} has no item left for its entry {}", levelIndex, entry.id);
        continue;
      }
      // Once drawn, the key is closed to later entries of this list and to the list after it, so
      // two "?" entries never become the same item.
      const std::string key = Draws().Pick(eligible);
      std::erase(keys, key);
      named.insert(key);
      model = models.at(key);
    }
    (goals ? counts.goals : counts.board)[model->id] += entry.count;
    // The objects are named after the entry, so a drawn item keeps the entry's id as its name
    // while its count above stands under the template's id. Entries that resolve to one template
    // add up: 3 and 6 make 9.
    for (int i = 0; i < entry.count; ++i) Spawn(model, entry.id);
  }
}

// Cookies stay out of the goal and board counts, so leaving them on the field does not hold up a
// win.
void LevelBuilder::GenerateBattlePassItem(int levelIndex, const LevelInfo_Droviq& info) {
  LevelManager_Droviq* levels = Droviq_GamePlayerManager::Levels();
  if (!levels) return;
  const ModelData::ModelDic& battlePass = levels->GetBPModelDic();
  const auto cookie = battlePass.find(std::string(kEventItemId));
  if (cookie == battlePass.end()) return;
  int cookies = 0;
  if (levelIndex == 10) {
    cookies = 3;
  } else if (levelIndex > 10) {
    const float r = Draws().Value();
    // The first threshold reached decides: a draw of 0.75 gives 4 cookies, or 6 on a hard level
    // and 7 on an extreme one.
    cookies = r >= 0.9f ? 5 : r >= 0.7f ? 4 : r >= 0.4f ? 3 : r >= 0.3f ? 2 : r >= 0.2f ? 1 : 0;
    if (info.badge == Badge_Droviq::extreme) cookies += 3;
    if (info.badge == Badge_Droviq::hard) cookies += 2;
  }
  for (int i = 0; i < cookies; ++i) Spawn(cookie->second, fmt::format("{}{}", kEventItemId, i));
}

void LevelBuilder::GenerateBonusItem(int storedLevel, int winStreak) {
  LevelManager_Droviq* levels = Droviq_GamePlayerManager::Levels();
  if (!levels) return;
  const ModelData::ModelDic& specialModels = levels->GetSpecialModelDic();
  const auto special = [&](std::string_view id, int number) {
    const auto found = specialModels.find(std::string(id));
    if (found == specialModels.end()) return;
    const Ref<ClickableInGameItem> item = Spawn(found->second, fmt::format("{}{}", id, number));
    // The bonus item is made pickable here, unless the level is already won and its items are to
    // stay out of reach.
    if (!field.Level().won) item->_isClickable = true;
  };
  if (storedLevel == 15) special(kLightningId, 0);
  if (storedLevel == 16) special(kExtraTimeId, 0);
  // The level's own bonus comes on top of the streak's: stored level 15 with a streak of 2 gives
  // three lightning items and two extra-time ones. A streak of 5 still gives three pairs, and 0
  // gives none.
  for (int i = 0; i < std::min(winStreak, kMostBonusPairs); ++i) {
    special(kLightningId, i);
    special(kExtraTimeId, i);
    PlayEffect("gameplay_booster_appear");
  }
}

}  // namespace zembrel::minigames::droviq
