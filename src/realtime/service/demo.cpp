/*
 * Makes up players, clans, chat and leaderboards, and returns them as one Update without changing
 * the tree. MissingDemoData builds a DemoWorld, whose Build adds the players and clans if the
 * first player is missing, then the months and weeks whose boards lack him. The methods collect
 * their writes in `update`, which Build moves out, so a DemoWorld serves for one Build. They also
 * share one random engine with its default seed: the same steps draw the same numbers, and an
 * added or reordered draw changes those after it.
 */
#include "realtime/service/demo.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <random>

#include "realtime/model/keys.h"
#include "realtime/rules/game_keys.h"
#include "realtime/service/region.h"

namespace zembrel::realtime {
namespace {

namespace chrono = std::chrono;

constexpr int kPlayers = 300;
constexpr int kClans = 48;
constexpr int kFallbackPoolSize = 100;
constexpr int kAvatars = 28;
constexpr int kFrames = 8;
constexpr int kEmblems = 24;
constexpr int64_t kMinute = 60'000;
constexpr int64_t kDay = 24 * 60 * kMinute;

// These 30 names and the 10 endings below make exactly the 300 combinations that kPlayers needs:
// player 31 is "Bruno Blocks". More players would index past the endings.
constexpr std::array kFirstNames = {"Ada",   "Bruno", "Chloe",  "Diego",  "Elif", "Finn", "Greta", "Hiro",
                                    "Ines",  "Jonas", "Kaia",   "Luca",   "Mina", "Noor", "Oskar", "Pia",
                                    "Quinn", "Rosa",  "Sami",   "Tove",   "Ugo",  "Vera", "Wen",   "Yara",
                                    "Zeno",  "Мила",  "さくら", "小龙王", "ليلى", "Zoë"};
constexpr std::array kNameEndings = {"", " Blocks", "_77", " Star", " Jr.", "_x", " Combo", " Gem", "99", " Pro"};
// Eight adjectives and six nouns give kClans, 48, different names. Clan 10 is "Cosmic Cubes": 10 %
// 8 picks the adjective, 10 / 8 the noun.
constexpr std::array kClanAdjectives = {"Mighty", "Lucky", "Cosmic", "Sleepy", "Golden", "Swift", "Merry", "Neon"};
constexpr std::array kClanNouns = {"Owls", "Cubes", "Foxes", "Comets", "Pandas", "Stackers"};
constexpr std::array kMottos = {"Friendly folk. Help when you can!", "One line a day keeps boredom away.",
                                "We clear the board together.", "Daily players, no pressure."};
constexpr std::array kChatLines = {"Good morning, everyone!", "Just beat my best score!",
                                   "Today's puzzle is a tricky one.", "Thanks for the lives!"};
constexpr std::array kOtherRegions = {"DE_default_Berlin",    "US_default_New York", "JP_default_Tokyo",
                                      "BR_default_Sao Paulo", "FR_default_Paris",    "EG_default_Cairo"};
constexpr std::array kSummedFields = {"bestScore", "gem", "adventureLevel", "totalScore"};

std::string PlayerId(int index) { return fmt::format("demoPlayer{:03}", index); }
std::string ClanId(int index) { return fmt::format("demoClan{:02}", index); }

// As the game words it.
std::string MachineRegion() {
  const Value place = LookUpRegion(MachineTimeZone(), MachineLocale());
  const auto part = [&](const char* key) { return place[key].AsString().empty() ? "default" : place[key].AsString(); };
  return fmt::format("{}_{}_{}", part("countryCode"), part("region"), part("city"));
}

// Adds kSummedFields to whatever is asked for, so the record must hold those as well. A caller
// that does not want one of them erases it afterwards.
Value::Map Pick(const Value::Map& record, std::initializer_list<const char*> fields) {
  Value::Map picked;
  for (const char* field : fields) picked[field] = record.at(field);
  for (const char* field : kSummedFields) picked[field] = record.at(field);
  return picked;
}

class DemoWorld {
 public:
  DemoWorld(const Tree& tree, int64_t now) : tree(tree), now(now) {}

  Update Build() {
    if (!tree.Exists(Path("users") / PlayerId(0))) AddPlayersAndClans();
    // `now` is in milliseconds since the epoch, and the day is the UTC one, whatever the machine's
    // time zone.
    const auto today = chrono::floor<chrono::days>(chrono::sys_time<chrono::milliseconds>(chrono::milliseconds(now)));
    const chrono::year_month_day date(today);
    AddMonth(MonthKey(date));
    // A calendar month back, not 30 days: from 31 March this reaches February, where 30 days would
    // still give 1 March.
    AddMonth(MonthKey(date - chrono::months(1)));
    AddWeek(WeekKey(today));
    AddWeek(WeekKey(today - chrono::weeks(1)));
    // Around New Year a key lasts less than a week, and the event stays on yesterday's until the morning.
    AddWeek(WeekKey(today - chrono::days(1)));
    return std::move(update);
  }

 private:
  // The standard's distributions differ between libraries; its engines do not.
  int64_t Below(int64_t limit) { return static_cast<int64_t>(random() % static_cast<uint64_t>(limit)); }
  // Few are near the top.
  int64_t Skewed(int64_t limit) { return 1 + Below(1 + Below(limit)); }

  std::string RegionOf(int index) const {
    // Every third index is at home, and the two after it share one of the other regions: 1 and 2
    // are in Berlin, 4 and 5 in New York. Clans go by their own index, so a clan's region need not
    // be that of its members.
    return index % 3 == 0 ? home : kOtherRegions[index / 3 % kOtherRegions.size()];
  }

  void AddRows(std::string_view world, std::string_view kind, const std::string& id, const std::string& region,
               Value::Map row) {
    // The local and country boards name the region in their path, so their copies are made before
    // the field is added for the world board. "US_default_New York" goes under "US" on the country
    // board.
    update[fmt::format("local{}Leaderboard/{}/{}", kind, region, id)] = row;
    update[fmt::format("country{}Leaderboard/{}/{}", kind, region.substr(0, region.find('_')), id)] = row;
    row["region"] = region;
    update[fmt::format("{}/{}", world, id)] = std::move(row);
  }

  Value::Map NewPlayer(int index) {
    // At least 1, which Below(level) further down relies on, since a limit of 0 would divide by
    // zero. Level 10 gives a best score from 501 to 20,500.
    const int64_t level = Skewed(120);
    const int64_t bestScore = 100 + level * 40 + Skewed(20'000);
    return {{"name", std::string(kFirstNames[index % kFirstNames.size()]) + kNameEndings[index / kFirstNames.size()]},
            {"level", level},
            {"currency", 500},
            {"lives", 5},
            {"region", RegionOf(index)},
            {"createdAt", now - (30 + Below(300)) * kDay},
            {"timestamp", now - Below(2 * kDay)},
            {"avatar", fmt::format("avatar_{}", Below(kAvatars))},
            {"frame", fmt::format("frame_{}", Below(kFrames))},
            {"bestScore", bestScore},
            {"totalScore", bestScore * (3 + Below(40))},
            {"gem", level * (10 + Below(20))},
            {"adventureLevel", level},
            {"highestCombo", 2 + Skewed(30)},
            {"firstTryWin", Below(level)},
            {"logindDays", 1 + Below(30)}};
  }

  void AddPlayer(int index, const Value::Map& player, const Value& clan) {
    const std::string uid = PlayerId(index);
    update["users/" + uid] = player;
    Value::Map stats = Pick(player, {"highestCombo", "level"});
    // Pick brought this in with the summed fields, and the statistics go without it. The next two
    // fields are spelled differently here than in the player's record, so they are copied by hand.
    stats.erase("adventureLevel");
    stats["firstTryWins"] = player.at("firstTryWin");
    stats["loginDays"] = player.at("logindDays");
    stats["helpsMade"] = Below(60);
    stats["helpsReceived"] = Below(60);
    update["userStats/" + uid] = std::move(stats);

    Value::Map row = Pick(player, {"name", "level", "avatar", "frame"});
    row["clanName"] = clan["name"];
    row["clanIcon"] = clan["icon"];
    AddRows("usersLeaderboard", "Users", uid, player.at("region").AsString(), std::move(row));
    if (index < kFallbackPoolSize) update["fallbackPool/fallbackUserPool/" + uid] = "";
  }

  void AddChat(int clanIndex, const Value::Map& members) {
    PushKeys keys;
    // At most five members speak, each 1 to 15 minutes after the one before. That is 75 minutes at
    // most, so the last message is at least 15 minutes old and none lies in the future.
    int64_t time = now - 90 * kMinute;
    size_t line = 0;
    for (const auto& [uid, member] : members) {
      // Lets one more member speak than there are chat lines, because the second message uses none
      // of them. A clan of 12 gets five messages, a clan of 3 gets three.
      if (line > kChatLines.size()) return;
      time += (1 + Below(15)) * kMinute;
      // The second to speak asks for lives, which is a message without content.
      const Value content = line == 1 ? Value() : Value(kChatLines[(clanIndex + line) % kChatLines.size()]);
      update[fmt::format("messages/{}/{}", ClanId(clanIndex), keys.Next(time))] =
          Value::Of({{"userId", uid}, {"name", member["name"]}, {"createdAt", time}, {"content", content}});
      ++line;
    }
  }

  void AddClan(int index, int firstPlayer, int size) {
    const std::string id = ClanId(index);
    const std::string name = fmt::format("{} {}", kClanAdjectives[index % kClanAdjectives.size()],
                                         kClanNouns[index / kClanAdjectives.size()]);
    const Value clan = Value::Of({{"name", name},
                                  {"icon", fmt::format("emblem_{}", index % kEmblems)},
                                  {"desc", kMottos[index % kMottos.size()]},
                                  {"requiredLevel", index % 6 == 5 ? 10 : 0},
                                  {"adminId", PlayerId(firstPlayer)},
                                  {"createdAt", now - 30 * kDay},
                                  {"nom", size},
                                  {"region", RegionOf(index)},
                                  {"clanType", index % 8 != 7}});
    Value::Map row{{"name", name}, {"icon", clan["icon"]}, {"nom", size}};
    Value::Map members;
    for (int i = 0; i < size; ++i) {
      Value::Map player = NewPlayer(firstPlayer + i);
      // Set before AddPlayer copies the record into `update`; later it would be missing there.
      player["clanId"] = id;
      AddPlayer(firstPlayer + i, player, clan);
      Value::Map member = Pick(player, {"name", "level", "region", "avatar", "frame"});
      // The first member joined when the clan was made, 30 days ago, and the others a day apart
      // after him. NewPlayer makes accounts at least 30 days old, so nobody joins before his
      // account exists.
      member["createdAt"] = now - (30 - i) * kDay;
      member["helps"] = 10 + Below(50);
      member["weeklyHelps"] = Below(10);
      members[PlayerId(firstPlayer + i)] = std::move(member);
      // The clan's score is the sum of its members' levels, and its other totals are built up the
      // same way. The row can therefore be added to the boards only after this loop.
      row["score"] = row["score"].AsInt() + player["level"].AsInt();
      for (const char* field : kSummedFields) row[field] = row[field].AsInt() + player[field].AsInt();
    }
    AddChat(index, members);
    update["clans/" + id] = clan;
    update["members/" + id] = std::move(members);
    update["fallbackPool/fallbackTeamPool/" + id] = "";
    const Path nameEntry = Path("clanNames") / ClanNameKey(name);
    update[(nameEntry / "name").ToString()] = name;
    // Numbered after the ids that the tree already has under this name: with two there, this one
    // goes under "2". Clans in `update` are not counted, which suffices because the demo's clan
    // names differ.
    update[(nameEntry / "id" / std::to_string(tree.Read(nameEntry / "id").Children().size())).ToString()] = id;
    AddRows("clansLeaderboard", "Clans", id, RegionOf(index), std::move(row));
  }

  void AddPlayersAndClans() {
    // The sizes add up to 60, and 48 clans go through them four times, so players 0 to 239 have a
    // clan and the last 60 have none. Larger sums must stay within kPlayers, or the names run out.
    constexpr std::array kClanSizes = {12, 3, 5, 2, 8, 4, 6, 3, 5, 2, 7, 3};
    int player = 0;
    for (int clan = 0; clan < kClans; ++clan) {
      const int size = kClanSizes[clan % kClanSizes.size()];
      AddClan(clan, player, size);
      player += size;
    }
    for (; player < kPlayers; ++player) AddPlayer(player, NewPlayer(player), nullptr);
  }

  void AddMonth(const std::string& month) {
    // The first player stands for the whole month: if he has an entry, neither players nor clans
    // are added.
    if (tree.Exists(Path("monthlyUsersLeaderboard") / month / PlayerId(0))) return;
    for (int i = 0; i < kPlayers; ++i) {
      update[fmt::format("monthlyUsersLeaderboard/{}/{}", month, PlayerId(i))] =
          Value::Of({{"userMonthlyScore", Skewed(40)}, {"timestamp", now}});
    }
    for (int i = 0; i < kClans; ++i) {
      update[fmt::format("monthlyClansLeaderboard/{}/{}", month, ClanId(i))] =
          Value::Of({{"clansMonthlyScore", Skewed(200)}, {"timestamp", now}});
    }
  }

  void AddWeek(const std::string& week) {
    const Path firstEntry = Path("weeklyActiveUserPool") / week / "users" / PlayerId(0);
    // Build may ask for the same week twice, as yesterday is mostly in this week or the last. The
    // first pass is then in `update` but not in the tree, so both are checked; otherwise the
    // scores would be drawn anew.
    if (tree.Exists(firstEntry) || update.contains(firstEntry.ToString())) return;
    for (int i = 0; i < kPlayers; ++i) {
      update[fmt::format("weeklyUserLeaderboard/user/{}/data/{}/weeklyScore", PlayerId(i), week)] = Skewed(15);
      update[fmt::format("weeklyActiveUserPool/{}/users/{}", week, PlayerId(i))] = now;
    }
    for (int i = 0; i < kClans; ++i) update[fmt::format("weeklyActiveTeamPool/{}/teams/{}", week, ClanId(i))] = now;
    // Added to the stored count rather than replacing it, so that entries from outside the demo
    // stay counted.
    update[fmt::format("weeklyActiveUserPool/{}/count", week)] = Value::Increment(kPlayers);
    update[fmt::format("weeklyActiveTeamPool/{}/count", week)] = Value::Increment(kClans);
  }

  const Tree& tree;
  const int64_t now;
  const std::string home = MachineRegion();
  std::mt19937_64 random;
  Update update;
};

}  // namespace

Update MissingDemoData(const Tree& tree, int64_t now) { return DemoWorld(tree, now).Build(); }

}  // namespace zembrel::realtime
