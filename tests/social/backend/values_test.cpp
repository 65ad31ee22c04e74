#include "social/backend/values.h"

#include "engine/host/stored_settings.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/keys.h"
#include "social/backend/names.h"
#include "social/backend/player_prefs_data.h"
#include "support/engine/engine_test.h"

namespace zembrel::social {
namespace {

using ValuesTest = test::EngineTest;

TEST_F(ValuesTest, ConvertsWhatItCanAndLogsTheRest) {
  const struct {
    Value stored;
    int asInt;
    bool asBool;
    std::string asText;
    size_t failures;
  } cases[] = {
      {nullptr, 0, false, "", 0},
      {2.5, 2, true, "2.5", 0},
      {3.5, 4, true, "3.5", 0},
      {true, 1, true, "True", 0},
      {"12", 12, false, "12", 1},
      {" tRUE ", 0, true, " tRUE ", 1},
      {5'000'000'000, 0, true, "5000000000", 1},
      {1e300, 0, true, "1e+300", 1},
      {Value::Of({{"a", 1}}), 0, false, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.ToJson());
    EXPECT_EQ(ToInt(c.stored), c.asInt);
    EXPECT_EQ(ToBool(c.stored), c.asBool);
    EXPECT_EQ(ToStringValue(c.stored), c.asText);
    EXPECT_EQ(TakeLog(LogLevel::Error).size(), c.failures);
  }
}

// A float is a decimal number within its range: what a hostile answer spells otherwise, or a number past what a float
// holds, reads as 0, never as an infinity or a NaN that would then be shown or added to and written back.
TEST_F(ValuesTest, AFloatIsFiniteWhateverTheStoredValue) {
  const struct {
    Value stored;
    float asFloat;
    std::int64_t asLong;
  } cases[] = {
      {" 1.5 ", 1.5f, 0},
      {"-2", -2.0f, -2},
      {true, 1.0f, 1},
      {1e300, 0, 0},
      {-1e300, 0, 0},
      {"1e39", 0, 0},
      {"nan", 0, 0},
      {"inf", 0, 0},
      {"-Infinity", 0, 0},
      {"0x10", 0, 0},
      {"1,5", 0, 0},
      {Value::List({1}), 0, 0},
      {"9223372036854775808", 9.223372e18f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.ToJson());
    EXPECT_EQ(ToFloat(c.stored), c.asFloat);
    EXPECT_EQ(ToLong(c.stored), c.asLong);
    TakeLog(LogLevel::Error);
  }
  EXPECT_EQ(ToFloat(Value("nan")), 0.0f);
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 1u) << "the failure is logged";
}

TEST_F(ValuesTest, TimesFallBackByWhatIsWrongWithThem) {
  const FieldMap record({{"wild", std::int64_t{1} << 60}, {"unsent", Value::ServerTime()}});
  EXPECT_EQ(SafeGetDateTime(record, "absent"), DateTime::MinValue());
  EXPECT_EQ(SafeGetDateTime(record, "unsent"), DateTime());
  EXPECT_EQ(SafeGetDateTime(record, "wild"), DateTime::Utc(Time::Now()));
}

TEST(PeriodKeys, AWeekThatSpansNewYearHasTwoKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"2020-12-28", "2020-53"}, {"2021-01-01", "2021-53"}, {"2021-01-04", "2021-1"},  {"2022-01-02", "2022-0"},
      {"2022-01-03", "2022-1"},  {"2022-12-26", "2022-52"}, {"2024-01-01", "2024-1"},  {"2024-12-29", "2024-52"},
      {"2024-12-30", "2024-53"}, {"2025-01-01", "2025-1"},  {"2025-01-05", "2025-1"},  {"2025-01-06", "2025-2"},
      {"2026-12-31", "2026-53"}, {"2027-01-01", "2027-53"}, {"2027-01-03", "2027-53"}, {"2027-01-04", "2027-1"},
      {"2028-01-01", "2028-0"},  {"2028-12-31", "2028-52"},
  };
  for (const auto& [date, key] : cases) {
    EXPECT_EQ(LeaderboardWeeklyKey(*DateTime::Parse(fmt::format("{}T12:00Z", date))), key) << date;
  }
  const test::ScopedEnvironment zone("TZ", "Europe/Berlin");
  EXPECT_EQ(LeaderboardMonthlyKey(DateTime::Local(2024, 4, 1, 1, 30)), "2024-03");
  EXPECT_EQ(LeaderboardMonthlyKey(DateTime::Local(2027, 1, 1, 0, 30)), "2026-12");
  EXPECT_EQ(LeaderboardWeeklyKey(DateTime::Local(2027, 1, 1, 0, 30)), "2026-53");
}

// A week's group, scores and results are stored under its key, so a key that came back would hand a later week what an
// earlier one had.
TEST(PeriodKeys, AWeekKeyNeverComesBack) {
  std::map<std::string, DateTime> lastDayOf;
  std::string previous;
  for (DateTime day = DateTime::Utc(2000, 1, 1, 12); day < DateTime::Utc(2061, 1, 1); day = day.AddDays(1)) {
    const std::string key = LeaderboardWeeklyKey(day);
    if (key != previous && lastDayOf.contains(key)) {
      ADD_FAILURE() << key << " names " << lastDayOf.at(key).ToIso() << " and " << day.ToIso();
    }
    lastDayOf.insert_or_assign(key, day);
    previous = key;
  }
}

// The weekly screen tells a finished week from a running one by the order of their keys, across every turn of a year.
TEST(PeriodKeys, EachWeeksKeyIsLaterThanTheWeekBefore) {
  std::string previous = LeaderboardWeeklyKey(DateTime::Utc(1999, 12, 31, 12));
  for (DateTime day = DateTime::Utc(2000, 1, 1, 12); day < DateTime::Utc(2061, 1, 1); day = day.AddDays(1)) {
    const std::string key = LeaderboardWeeklyKey(day);
    if (key == previous) continue;
    EXPECT_TRUE(IsLaterWeeklyKey(key, previous)) << key << " after " << previous;
    EXPECT_FALSE(IsLaterWeeklyKey(previous, key)) << previous << " before " << key;
    previous = key;
  }
  for (const char* other : {"", "2027", "week-3", "2027-x", "99999-1"}) {
    EXPECT_FALSE(IsLaterWeeklyKey(other, "2027-1")) << other;
    EXPECT_FALSE(IsLaterWeeklyKey("2027-1", other)) << other;
  }
}

TEST(Keys, OutsideTextsNeverReachAnotherNode) {
  EXPECT_EQ(RegionKey("br_sp_São Paulo"), "br_sp_São Paulo");
  EXPECT_EQ(RegionKey(".x/y\n"), "-x-y-");
  EXPECT_EQ(RegionKey(""), "default");
  EXPECT_EQ(CountryKey("de_by_munich"), "de");
  for (const char* region : {"de_by", "_x_y", "a_b_c_d", ""}) EXPECT_EQ(CountryKey(region), std::nullopt) << region;
  for (const char* id : {"", "a/b", ".info"}) EXPECT_THROW(JoinKeys({"users", id}), InvalidArgument) << id;
  EXPECT_EQ(CalculateSHA1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Names, FollowTheRule) {
  for (const char* name : {"Ann", "Ann! 2_-.?", "Ярослав", "さくら"}) EXPECT_TRUE(MatchesNameRule(name, 3, 12)) << name;
  for (const char* name : {"An", "Thirteen chars", "Ann#1", "Ann\n", "Ann😀", "Ann٣", "Ann𐐀"}) {
    EXPECT_FALSE(MatchesNameRule(name, 3, 12)) << name;
  }
}

// Nothing that sits on a letter, joins, shows nothing or turns the text round may hide or fake a name, nor a filler
// that counts as a letter yet shows nothing.
TEST(Names, RefuseMarksJoinersAndWhatShowsNothing) {
  for (const char* name : {
           "\u064E\u0639\u0644\u064A",  // a mark on nothing
           "Ann \u0301x",
           "Ann1\u0301",
           "Ann_\u064E",
           "Rene\u0301e",  // marks on a letter
           "Ann\u0301\u0300\u0302\u0303",
           "\u0639\u0644\u06CC\u200C\u0631\u0636\u0627",  // non-joiners
           "\u200C\u0639\u0644\u06CC",
           "\u0639\u0644\u06CC\u200C",
           "\u0639\u0644\u200C\u200C\u06CC",
           "\u0639\u0644\u200C \u06CC",
           "Ann \u200Cx",
           "Ann\u200C1",
           "\u0639\u0644\u200D\u06CC",  // joiner
           "Ann\u200Bx",
           "Ann\u00ADx",
           "Ann\u2060x",
           "Ann\u034Fx",  // a mark that shows nothing
           "Ann\uFE0Fx",
           "Ann\u202Ex",  // direction controls
           "Ann\u200Fx",
           "Ann\u061Cx",
           "Ann\u2066x",
           "\u3164\u3164\u3164",  // fillers that count as letters yet show nothing
           "Ann\u115F",
           "Ann\u1160",
           "Ann\uFFA0",
       }) {
    EXPECT_FALSE(MatchesNameRule(name, 3, 16)) << name;
  }
}

TEST_F(ValuesTest, DeviceRecordsSurviveARestartAndADamagedOneStartsEmpty) {
  const DateTime kick = DateTime::Utc(2026, 3, 1, 8, 30);
  StoredKickHistory().Get()["clan"]["player"] = kick;
  StoredKickHistory().Save();
  Shared<StoredSettings>().SetString("helpHistory", R"([{"Item1": "2026-03-01T00:00:00+02:00", "Item2": 3}])");
  Shared<StoredSettings>().SetString("clanUnreadMessages", R"(["a", {)");
  StoredHelpHistory().Save();
  RestartWorld();

  EXPECT_EQ(StoredKickHistory().Get()["clan"]["player"], kick);
  ASSERT_EQ(StoredHelpHistory().Get().size(), 1);
  EXPECT_EQ(StoredHelpHistory().Get()[0].count, 3);
  EXPECT_TRUE(StoredUnreadMessages().Get().empty());
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("clanUnreadMessages")));
}

}  // namespace
}  // namespace zembrel::social
