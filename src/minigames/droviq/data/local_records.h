#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/observable.h"

// The game's records in the device's stored settings, each one JSON object under its type's name. Only the members
// that the game reads are fields here; every other member is kept as it was read (or with its default) and written
// back unchanged.
namespace zembrel::minigames::droviq {

// Members of a stored record that the game carries but does not read, as JSON texts by name.
using OtherMembers = std::map<std::string, std::string>;

struct PlayerData_Droviq {
  static constexpr std::string_view kKey = "PlayerData_Droviq";

  int latestWinStreak = 0;
  int pregameTutorialProgress = 0;
  // Unix milliseconds of the last advert watched for a reward.
  std::int64_t latestRewardVideoDate = 0;
  Property<int> rewardAdViewTime{0};
  bool lastGameFail = false;
  Property<std::string> Language{""};
  Property<bool> isInGame{false};
  // The key of the stamp that the last life taken for a level set under droviq/users/<uid>/lifeTaken, until its level's
  // end removes it; a game killed in the level leaves it to the next visit.
  std::string lifeTakeStamp;
  // Unix milliseconds of the last ad for a life that this record has counted among the day's views, as it went to
  // droviq/users/<uid>/lastLifeAdTime with its life.
  std::int64_t lifeAdCounted = 0;
  // Unix milliseconds of the last ad for a life watched on this device, saved before its life goes with that moment to
  // droviq/users/<uid>/lastLifeAdTime: a moment found there that is not this one is another device's ad, counted there.
  std::int64_t lifeAdWatched = 0;
  OtherMembers others;
};

struct GameData_Droviq {
  static constexpr std::string_view kKey = "GameData_Droviq";

  bool bgm = true;
  bool sfx = true;
  bool vibrate = true;
  bool notification = false;
  // Plays of the current level: failures, and quits after some matches.
  int currentLevelHasBeenPlayedCount = 0;
  // The stored level whose plays those are. A win moves the level on in the service's queue before this record reaches
  // the disk, so a count of another level is none of the current one's. -1 in a record saved before the level was
  // noted with its count: that count is the current level's.
  int playedCountLevel = -1;
  int showLoginSwitch = 0;
  int levelDifficultySwitch = 0;
  int dynamicDifficultySwitch = 0;
  // The lowest stored level at which advert buttons are offered.
  int ShowRewardLevel = 0;
  int MatchGroupCount = 0;
  OtherMembers others;
};

// Reads a stored text into the record; members that the text lacks keep their values. A text that is not a JSON
// object throws `InvalidArgument` naming the record, before anything changes.
void ParsePlayerData(const std::string& json, PlayerData_Droviq& record);
// The plays of `level` that the record holds.
int PlaysOf(const GameData_Droviq& record, int level);
// One more play of `level`, which starts its count where the record held another level's; one at the int range's end
// stays there.
void CountAPlay(GameData_Droviq& record, int level);
void ParseGameData(const std::string& json, GameData_Droviq& record);
std::string ToJson(const PlayerData_Droviq& record);
std::string ToJson(const GameData_Droviq& record);

enum class RewardType {
  Coin = 0,
  Magnet = 1,
  Undo = 2,
  Shuffle = 3,
  FreezeTime = 4,
  None = 5,
  ExtraTime = 6,
  SuperLightning = 7,
  UnlimitedLife = 8,
  UnlimitedSuperLightning = 9,
  DoubleWeekly = 10,
  UnlimitedExtraTime = 11,
  Cards = 12,
  CardPackBrown = 13,
  CardPackGreen = 14,
  CardPackBlue = 15,
  CardPackPurple = 16,
  CardPackRed = 17,
};
std::string_view RewardTypeName(RewardType type);

struct RewardItem_Droviq {
  RewardType type = RewardType::None;
  int amount = 0;
  int weight = 0;
};

struct RewardData_Droviq {
  std::vector<std::vector<RewardItem_Droviq>> dailyBonusDay;
  std::vector<std::vector<RewardItem_Droviq>> levelChest;
  std::vector<std::vector<RewardItem_Droviq>> starChest;

  static RewardData_Droviq Parse(const std::string& json);
  // One log line per item, then the distinct type names.
  void TestDebug() const;
};

// A computer opponent of a race event, as the player's record keeps it among its collections: its look, its progress
// (0 when made), the time it completed, and the time at which it reached each step of progress. Each is made from all
// its fields at once.
struct AIData {
  std::string aiName;
  std::string aiFrame;
  std::string aiAvatar;
  std::string aiTextName;
  int aiProgress = 0;
  float completeTime = 0;
  std::map<int, float> AIProgressAndTime;
};
struct GourdDashAIData : AIData {
  std::string pumpkin;
};
struct StarVoyageAIData : AIData {
  std::string boat;
};
// As the record stores them: a JSON object of the fields by name, the progress steps' keys as texts. A member that is
// missing or of another kind reads as its default, as the record's other members do.
std::string ToJson(const GourdDashAIData& opponent);
std::string ToJson(const StarVoyageAIData& opponent);
GourdDashAIData GourdDashAIDataFromJson(const std::string& text);
StarVoyageAIData StarVoyageAIDataFromJson(const std::string& text);

// How dynamic difficulty changes a level at one battle position.
struct BattleState {
  int BoardDelta = 0;
  int ItemDelta = 0;
  int ItemDeltaCount = 0;
  int TimeDelta = 0;
};

struct DynamicDifficultyConfig {
  std::map<int, BattleState> data;

  static DynamicDifficultyConfig Parse(const std::string& json);
};

enum class InGameItemType { Magnet = 0, Undo = 1, Shuffle = 2, Freeze = 3 };

// What the in-level purchase pop-up offers.
struct InGameItemInputParameter {
  std::string ItemName;
  std::string IconName;
  int ItemCount = 0;
  int Cost = 0;
  InGameItemType Type = InGameItemType::Magnet;
};

// A life that a level's start has taken, as the service's answer to the take is awaited.
struct LifeTaken {
  // The key of the take's stamp under droviq/users/<uid>/lifeTaken, which its give-back names.
  std::string stamp;
};

// Scratch values of the level in play, shared by the play field, the bookkeeping and the in-level screens. Never saved.
struct InGamePlayData_Droviq {
  InGameItemInputParameter InGameItemInputParameter;
  // Event items ("bp_cookie") collected in the running level.
  int battlePassItemCollectedCount = 0;
  // The next duck sound, 1 to 3; 0 until the first duck is lifted.
  int currentDuckVFXIndex = 0;
  // 1 while a life taken at the start of the level can be given back.
  int reserveLives = 0;
  // That life, while `reserveLives` holds it.
  std::shared_ptr<LifeTaken> lifeTaken;
  // The stored level as the running level started: its win moves on from there, whatever another device has won since.
  std::optional<int> levelPlayed;
  // The running level's win has been counted, ahead of its `Victory`.
  bool winCounted = false;
  // The starts and restarts of levels, counted, and the last of them that has ended, and whether with a win: a life
  // whose take the link held up past the end of its level is settled as that end would have settled it.
  int attempt = 0;
  int endedAttempt = 0;
  bool endedWon = false;
  // Losses whose writes to the service wait for their plays to reach the disk.
  int unsentLosses = 0;
  int levelAddedCount = 0;
  // Chosen before a level; read and cleared when it is laid out.
  bool useBoosterLightning = false;
  bool useBoosterExtraTime = false;

  int LevelChestToNextLevelCount() const { return 10; }
  int StarChestToNextLevelCount() const { return 10; }
};

}  // namespace zembrel::minigames::droviq
