/*
 * Turns the game's records, race opponents and tables from JSON text into structs, and the records
 * and opponents back into text. Every text first passes through one function that demands a JSON
 * object. Records and opponents are then read leniently, member by member, so a bad member costs
 * only itself, while the tables are strict and one bad entry rejects the whole. The members of a
 * record that have no field travel as JSON texts in `others`, filled on parsing and merged back on
 * writing.
 */
#include "minigames/droviq/data/local_records.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <set>
#include <type_traits>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/int_range.h"
#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"

namespace zembrel::minigames::droviq {
namespace {

using Json = nlohmann::ordered_json;

// The members that are carried but not read, with their defaults. An observable value is stored as its value.
constexpr std::string_view kPlayerDefaults = R"({
  "Level": 0, "CoinLevel": 0, "LevelLoop": "", "Coin": 0, "Life": 5, "BpProgress": 0, "BpPhase": 0,
  "StarChestProgress": 0.0, "lastLevelStarResult": 0, "lastLevelAddedLavaCount": 0, "coinLevelProgress": 0,
  "tutorialProgress": 0, "endlessChestHadBeenClicked": false, "forestChestHadBeenClicked": false,
  "magicKettleAnswerRewritten": false, "lastLevelBottleResult": 0, "latestPlayTime": 0,
  "latestShowReviewPanelTime": 0, "hadShownIAR": false, "isFirstPlay": false, "PR_AIData": [], "PR_PlayerIndex": -1,
  "PR_PlayerProgress": 0, "PR_PlayerCompleteTime": "0001-01-01T00:00:00", "PR_NewRoundTime": "0001-01-01T00:00:00",
  "PR_FinishTime": "0001-01-01T00:00:00", "PR_IsFinish": false, "PR_PlayerGourd": null, "PR_IsNeedClaim": false,
  "SM_AIData": [], "SM_PlayerProgress": 0, "SM_IsNewRound": true, "SM_Stage": 1,
  "SM_PlayerCompleteTime": "0001-01-01T00:00:00", "SM_NewRoundTime": "0001-01-01T00:00:00", "SM_PlayerBoat": null,
  "SM_IsNeedClaim": false, "CT_LastWinsStreaks": 0, "CT_LastRank": 0, "TT_LastRank": 0, "RS_LastRank": 0,
  "MC_PreservedAnswer": "", "MC_NonCompleteAnswer": "", "MC_CurrentLevelBottle": "", "MC_CorrectAnswer": "",
  "MC_CurrentAnswer": "", "MC_AnswerHistory": "", "versionArchive": null, "ratingPanelPopupLevelIndex": 10,
  "LevelChestProgress": 0.0, "activatedDailyBonus": 0, "WinStreak": 0, "MagnetInv": 0, "ShuffleInv": 0,
  "UndoInv": 0, "FreezeTimeInv": 0, "ExtraTimeInv": 0, "LightningInv": 0, "lastLifeRecoveryTime": 0,
  "unlimitedLivesEndingTime": 0, "unlimitedLightningEndingTime": 0, "unlimitedExtraTimeEndingTime": 0,
  "doubleWeeklyEndingTime": 0, "lastDailyBonusCollectedTime": 0, "battlePassEndingTime": 0, "progress_LightBall": 0,
  "weekly_LastRanking": 0
})";

// No name may stand both here and in `kGameFields`: `Others` copies each default in
// unconditionally, and `WriteOthers` runs after the fields are written, so the default would
// replace the field's value on every save. The player's two lists are bound by the same rule.
constexpr std::string_view kGameDefaults = R"({
  "audioGroupIndex": -1, "levelMode": 0, "collectionMode": -1, "coinRemoteConfig": -1, "autoSendLog": 0,
  "lavaUnlockLevel": -1, "treasureOfferSwitch": 0, "levelDurationSwitch": 0, "dynamicWinDifficultyIncrease": 0,
  "dynamicFailDifficultyDecrease": 0, "ShowInterLevel": 0, "ShowInterCooldown": 0, "CityGiftPopupInterval": 0,
  "UseMovingAnimalGoals": 0
})";

// Of each change of the dynamic-difficulty table.
constexpr int kMostDelta = 100;

// Gives an object without members for an empty text, which is how a record that was not stored yet
// reads as its defaults. The depth is checked on the raw text, before the parser builds anything
// from it. Each failure leaves as `InvalidArgument` with the record's name, so callers need not
// know the JSON library's exceptions.
Json ParseObject(const std::string& text, std::string_view record) {
  if (text.empty()) return Json::object();
  if (NestsTooDeeply(text)) throw InvalidArgument(fmt::format("{} nests deeper than {} levels", record, kMaxJsonDepth));
  Json parsed;
  try {
    parsed = Json::parse(text);
  } catch (const Json::exception& error) {
    throw InvalidArgument(fmt::format("{} is damaged: {}", record, error.what()));
  }
  if (!parsed.is_object()) throw InvalidArgument(fmt::format("{} is not a JSON object", record));
  return parsed;
}

// Whether a whole number of the text fits the field: the library would wrap one that does not round.
template <class T>
bool Fits(const Json& value) {
  // `bool` is an integral type too, but `std::in_range` does not accept it.
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // The unsigned case has to come first, because the library's `is_number_integer` is true for
    // unsigned numbers as well, and one above the signed 64-bit range would turn negative. For an
    // int field, 3000000000 is held as unsigned and fails against 2147483647, while -1 is held as
    // signed and fits.
    if (value.is_number_unsigned()) return std::in_range<T>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::in_range<T>(value.get<std::int64_t>());
  }
  // Values that are not whole numbers are not judged here; a text in a number's place makes `get`
  // throw in `Read`.
  return true;
}

// Leaves the field alone when the member is missing or null. The checks and the conversion share
// one `try`, and the field is assigned last, so whatever fails there ends as a warning with the
// old value still in place.
template <class T>
void Read(const Json& json, std::string_view key, T& field) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) return;
  try {
    RejectHugeFloats(*found);
    if (!Fits<T>(*found)) throw InvalidArgument(found->dump() + " is out of range");
    field = found->get<T>();
  } catch (const std::exception&) {
    LogWarning("The stored {} is not of its type; keeping {}", key, Json(field).dump());
  }
}

template <class T>
void Read(const Json& json, std::string_view key, Property<T>& field) {
  // The plain overload works on a copy, and its result goes through `Set` so that the property
  // itself makes the change. `Set` is called even when the member was missing or bad, then with
  // the value that the property already had.
  T value = field.Get();
  Read(json, key, value);
  field.Set(std::move(value));
}

OtherMembers Others(const Json& json, std::string_view defaults, const std::set<std::string_view>& known) {
  OtherMembers others;
  const Json defaultMembers = Json::parse(defaults);
  // Defaults go in first so that a stored member can replace them: with "Coin": 7 in the text, the
  // entry starts as "0" and ends as "7".
  for (const auto& [key, value] : defaultMembers.items()) others[key] = value.dump();
  for (const auto& [key, value] : json.items()) {
    // Names that are in neither list are kept too, so a member unknown to this code survives a
    // load and a save. Names with a field are left out, because their text would go stale as soon
    // as the field changed.
    if (!known.contains(key)) others[key] = value.dump();
  }
  return others;
}

void WriteOthers(Json& json, const OtherMembers& others) {
  // Each text must be valid JSON, or the parse throws and nothing is written. Those that `Others`
  // makes come from `dump` and meet this.
  for (const auto& [key, text] : others) json[key] = Json::parse(text);
}

// Has to name exactly the members that `ParsePlayerData` reads. One left out would also land in
// `others`, and on saving, the value once loaded would overwrite the field's newer one.
const std::set<std::string_view> kPlayerFields = {"latestWinStreak",
                                                  "pregameTutorialProgress",
                                                  "latestRewardVideoDate",
                                                  "rewardAdViewTime",
                                                  "lastGameFail",
                                                  "Language",
                                                  "isInGame",
                                                  "lifeTakeStamp",
                                                  "lifeAdCounted",
                                                  "lifeAdWatched"};
// A new field needs its name here, a `Read` in `ParseGameData` and an entry in `ToJson`. With the
// name here but no entry there, the value is lost on the next save, since `Others` passes it over.
const std::set<std::string_view> kGameFields = {"bgm",
                                                "sfx",
                                                "vibrate",
                                                "notification",
                                                "currentLevelHasBeenPlayedCount",
                                                "playedCountLevel",
                                                "showLoginSwitch",
                                                "levelDifficultySwitch",
                                                "dynamicDifficultySwitch",
                                                "ShowRewardLevel",
                                                "MatchGroupCount"};

// Indexed by the value of `RewardType`, so the order must follow the enum, reading each row from
// left to right: 5 is "None" and 17 is "CardPackRed". A new type has to be added at the same
// position in both, and the size raised.
constexpr std::array<std::string_view, 18> kRewardTypeNames = {
    "Coin",           "Magnet",
    "Undo",           "Shuffle",
    "FreezeTime",     "None",
    "ExtraTime",      "SuperLightning",
    "UnlimitedLife",  "UnlimitedSuperLightning",
    "DoubleWeekly",   "UnlimitedExtraTime",
    "Cards",          "CardPackBrown",
    "CardPackGreen",  "CardPackBlue",
    "CardPackPurple", "CardPackRed",
};

}  // namespace

void ParsePlayerData(const std::string& text, PlayerData_Droviq& record) {
  // This is the one step that throws for a bad text, and it comes before any field is touched, so
  // a caller can retry with an empty text on an unchanged record.
  const Json json = ParseObject(text, PlayerData_Droviq::kKey);
  Read(json, "latestWinStreak", record.latestWinStreak);
  Read(json, "pregameTutorialProgress", record.pregameTutorialProgress);
  Read(json, "latestRewardVideoDate", record.latestRewardVideoDate);
  Read(json, "rewardAdViewTime", record.rewardAdViewTime);
  Read(json, "lastGameFail", record.lastGameFail);
  Read(json, "Language", record.Language);
  Read(json, "isInGame", record.isInGame);
  Read(json, "lifeTakeStamp", record.lifeTakeStamp);
  Read(json, "lifeAdCounted", record.lifeAdCounted);
  Read(json, "lifeAdWatched", record.lifeAdWatched);
  record.others = Others(json, kPlayerDefaults, kPlayerFields);
}

void ParseGameData(const std::string& text, GameData_Droviq& record) {
  const Json json = ParseObject(text, GameData_Droviq::kKey);
  Read(json, "bgm", record.bgm);
  Read(json, "sfx", record.sfx);
  Read(json, "vibrate", record.vibrate);
  Read(json, "notification", record.notification);
  Read(json, "currentLevelHasBeenPlayedCount", record.currentLevelHasBeenPlayedCount);
  Read(json, "playedCountLevel", record.playedCountLevel);
  Read(json, "showLoginSwitch", record.showLoginSwitch);
  Read(json, "levelDifficultySwitch", record.levelDifficultySwitch);
  Read(json, "dynamicDifficultySwitch", record.dynamicDifficultySwitch);
  Read(json, "ShowRewardLevel", record.ShowRewardLevel);
  Read(json, "MatchGroupCount", record.MatchGroupCount);
  // Builds the map anew, so members carried from an earlier parse do not linger.
  record.others = Others(json, kGameDefaults, kGameFields);
}

std::string ToJson(const PlayerData_Droviq& record) {
  Json json = {{"latestWinStreak", record.latestWinStreak},
               {"pregameTutorialProgress", record.pregameTutorialProgress},
               {"latestRewardVideoDate", record.latestRewardVideoDate},
               {"rewardAdViewTime", record.rewardAdViewTime.Get()},
               {"lastGameFail", record.lastGameFail},
               {"Language", record.Language.Get()},
               {"isInGame", record.isInGame.Get()},
               {"lifeTakeStamp", record.lifeTakeStamp},
               {"lifeAdCounted", record.lifeAdCounted},
               {"lifeAdWatched", record.lifeAdWatched}};
  // Must follow the fields, since it adds to the object that they created. The JSON type keeps
  // insertion order, so the fields are written first and the carried members after them.
  WriteOthers(json, record.others);
  return json.dump();
}

std::string ToJson(const GameData_Droviq& record) {
  Json json = {{"bgm", record.bgm},
               {"sfx", record.sfx},
               {"vibrate", record.vibrate},
               {"notification", record.notification},
               {"currentLevelHasBeenPlayedCount", record.currentLevelHasBeenPlayedCount},
               {"playedCountLevel", record.playedCountLevel},
               {"showLoginSwitch", record.showLoginSwitch},
               {"levelDifficultySwitch", record.levelDifficultySwitch},
               {"dynamicDifficultySwitch", record.dynamicDifficultySwitch},
               {"ShowRewardLevel", record.ShowRewardLevel},
               {"MatchGroupCount", record.MatchGroupCount}};
  WriteOthers(json, record.others);
  return json.dump();
}

int PlaysOf(const GameData_Droviq& record, int level) {
  // With a count of 3 noted for level 12, level 12 gives 3 and level 13 gives 0. When the noted
  // level is -1, the 3 holds for whichever level is asked about.
  return record.playedCountLevel < 0 || record.playedCountLevel == level ? record.currentLevelHasBeenPlayedCount : 0;
}

void CountAPlay(GameData_Droviq& record, int level) {
  // The count is worked out before the level is overwritten. With 3 plays noted for level 12, a
  // play of level 13 gives 0 + 1 = 1; in the other order, the 3 would pass for level 13's and give
  // 4.
  record.currentLevelHasBeenPlayedCount = SaturatedSum(PlaysOf(record, level), 1);
  record.playedCountLevel = level;
}

std::string_view RewardTypeName(RewardType type) {
  // The cast turns a negative value into a very large index, so the one comparison below catches
  // both ends. Table entries can hold such values, since `Parse` casts the type's number without
  // checking it.
  const auto index = static_cast<std::size_t>(type);
  return index < kRewardTypeNames.size() ? kRewardTypeNames[index] : "Unknown";
}

RewardData_Droviq RewardData_Droviq::Parse(const std::string& text) {
  const Json json = ParseObject(text, "The reward table");
  const auto lists = [&](std::string_view key) {
    std::vector<std::vector<RewardItem_Droviq>> result;
    const auto found = json.find(key);
    // A list that the table lacks is simply empty, so an empty text gives a table of three empty
    // lists.
    if (found == json.end()) return result;
    for (const Json& list : *found) {
      auto& items = result.emplace_back();
      for (const Json& item : list) {
        // The 5 is `RewardType::None`, the same default as in the struct. `value` covers only a
        // missing member: one of the wrong kind throws, and the whole table is then refused.
        items.push_back(
            {static_cast<RewardType>(item.value("type", 5)), item.value("amount", 0), item.value("weight", 0)});
      }
    }
    return result;
  };
  try {
    RejectHugeFloats(json);
    // The order must match the declaration order of the struct's members, because all three have
    // the same type and a swap would still compile.
    return {lists("dailyBonusDay"), lists("levelChest"), lists("starChest")};
  } catch (const std::exception& error) {
    throw InvalidArgument(fmt::format("The reward table is damaged: {}", error.what()));
  }
}

namespace {

Json OpponentJson(const AIData& opponent) {
  Json steps = Json::object();
  // JSON names are texts, so each step's number is written out in digits. The map is sorted by
  // number, so step 2 is written before step 10.
  for (const auto& [progress, time] : opponent.AIProgressAndTime) steps[std::to_string(progress)] = time;
  return {{"aiName", opponent.aiName},         {"aiFrame", opponent.aiFrame},
          {"aiAvatar", opponent.aiAvatar},     {"aiTextName", opponent.aiTextName},
          {"aiProgress", opponent.aiProgress}, {"completeTime", opponent.completeTime},
          {"AIProgressAndTime", steps}};
}

void ReadOpponent(const Json& json, AIData& opponent) {
  Read(json, "aiName", opponent.aiName);
  Read(json, "aiFrame", opponent.aiFrame);
  Read(json, "aiAvatar", opponent.aiAvatar);
  Read(json, "aiTextName", opponent.aiTextName);
  Read(json, "aiProgress", opponent.aiProgress);
  Read(json, "completeTime", opponent.completeTime);
  const auto steps = json.find("AIProgressAndTime");
  // Without a usable object, the steps stay empty and the other members read so far are kept.
  if (steps == json.end() || !steps->is_object()) return;
  for (const auto& [key, value] : steps->items()) {
    int progress = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), progress);
    // The whole key has to be a number that fits an int: "12" is taken, while "12a", "+5" and an
    // empty key are passed over. A bad step is dropped without a warning and the rest are still
    // read.
    if (error == std::errc() && end == key.data() + key.size() && value.is_number()) {
      opponent.AIProgressAndTime[progress] = value.get<float>();
    }
  }
}

}  // namespace

std::string ToJson(const GourdDashAIData& opponent) {
  Json json = OpponentJson(opponent);
  json["pumpkin"] = opponent.pumpkin;
  return json.dump();
}

std::string ToJson(const StarVoyageAIData& opponent) {
  Json json = OpponentJson(opponent);
  json["boat"] = opponent.boat;
  return json.dump();
}

// Throws only when the text is not a JSON object. An empty text gives an opponent made of
// defaults.
GourdDashAIData GourdDashAIDataFromJson(const std::string& text) {
  const Json json = ParseObject(text, "A race opponent");
  GourdDashAIData opponent;
  ReadOpponent(json, opponent);
  Read(json, "pumpkin", opponent.pumpkin);
  return opponent;
}

StarVoyageAIData StarVoyageAIDataFromJson(const std::string& text) {
  const Json json = ParseObject(text, "A race opponent");
  StarVoyageAIData opponent;
  ReadOpponent(json, opponent);
  Read(json, "boat", opponent.boat);
  return opponent;
}

void RewardData_Droviq::TestDebug() const {
  // The views point at string literals, so they outlive the items that they came from. The set
  // drops repeats and sorts the names, so the last line lists them alphabetically, not in enum
  // order.
  std::set<std::string_view> types;
  const auto dump = [&](const std::vector<std::vector<RewardItem_Droviq>>& lists) {
    for (const auto& list : lists) {
      for (const RewardItem_Droviq& item : list) {
        LogInfo("{}---{}---{}", item.amount, RewardTypeName(item.type), item.weight);
        types.insert(RewardTypeName(item.type));
      }
    }
  };
  dump(levelChest);
  LogInfo("==========");
  dump(dailyBonusDay);
  LogInfo("==========");
  dump(starChest);
  std::string names;
  for (const std::string_view type : types) names += fmt::format("{},\n", type);
  LogInfo("{}", names);
}

DynamicDifficultyConfig DynamicDifficultyConfig::Parse(const std::string& text) {
  const Json json = ParseObject(text, "The dynamic-difficulty table");
  DynamicDifficultyConfig table;
  try {
    RejectHugeFloats(json);
    // `at` throws when "data" is missing, so here an empty text is an error, unlike in the reward
    // table.
    for (const auto& [key, state] : json.at("data").items()) {
      // Each is pieces that a level gains or loses; the game's own table moves a few. Read wide, so that a number
      // past an int's range is seen as what it says.
      const auto pieces = [&](const char* name) {
        // Read straight into an int, 4294967301 could wrap to 5 and pass the limit; as 64 bits it
        // is seen whole and refused.
        const auto delta = state.value(name, std::int64_t{0});
        // Both ends are allowed: 100 and -100 pass, 101 throws. The check also makes the cast to
        // int below lossless.
        if (delta > kMostDelta || delta < -kMostDelta) {
          throw InvalidArgument(fmt::format("position {} moves {} pieces", key, delta));
        }
        return static_cast<int>(delta);
      };
      // `stoi` throws on a key that does not begin with a number, and like any other throw in this
      // loop that rejects the whole table. `TimeDelta` is not a number of pieces, so it does not
      // go through `pieces` and its limit.
      table.data[std::stoi(key)] = {pieces("BoardDelta"), pieces("ItemDelta"), pieces("ItemDeltaCount"),
                                    state.value("TimeDelta", 0)};
    }
  } catch (const std::exception& error) {
    throw InvalidArgument(fmt::format("The dynamic-difficulty table is damaged: {}", error.what()));
  }
  return table;
}

}  // namespace zembrel::minigames::droviq
