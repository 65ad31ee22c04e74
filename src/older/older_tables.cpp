/*
 * Turns the frame's configuration, keyed tables and level folders into one `RuleTables` value.
 * `ReadRuleTables` drives it: the configuration and the remote switch give the difficulty table's
 * name, `Choose` points the data service at it, and the rows are then copied out column by column.
 * The row types say which columns exist and how a JSON value enters each. Rows and parsed texts
 * are cached by the services, so edited data shows only after `ClearRuleTableCaches`.
 */
#include "older/older_tables.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/shared.h"

namespace zembrel::older {
namespace {

// Cut off when level names are listed and put back when a level's text is read, so the two places
// must agree.
constexpr std::string_view kLevelEnding = ".json";

// A whole number fills a column of chances as well as one written with a fraction.
void AssignChanceOrDefault(const frame::Json& jToken, frame::Element& element,
                           const std::function<void()>& assignDefault) {
  // The cast singles out the float columns: a 1 for `OptProb_1` is stored here as 1.0f, while a 3
  // for the int column `OptLen_1` goes on to the default.
  if (jToken.is_number_integer() && dynamic_cast<frame::Elm<float>*>(&element)) {
    element.Set<float>(jToken.get<float>());
    return;
  }
  assignDefault();
}

// The table, which must be there.
const frame::Json& RequiredTable(const std::string& name) {
  const frame::Json* table = frame::DataUtils::GetJObjectByDesignedJson(name);
  if (!table) throw std::runtime_error(fmt::format("the rule table {} is missing; reinstall the game", name));
  return *table;
}

// `k` counts from 1, as the column names do: "OptProb_" with 1 reads "OptProb_1". The 0 is the
// value for a column that gives none.
template <class R>
float Column(const R& row, std::string_view prefix, int k) {
  return row.template GetElementValByName<float>(fmt::format("{}{}", prefix, k), 0);
}

// The rows come from whichever table was last chosen; `name` goes only to `RowThreshold`. Call
// `Choose` with the same name first, or the rows belong to another table.
DifficultyTable DifficultyRows(const std::string& name) {
  DifficultyTable table;
  for (const auto& row : DataClassicDifficultyConfig::Its().FetchSome()) {
    DifficultyRow read{.threshold = RowThreshold(row->Id->Val().value_or(""), name)};
    for (int k = 0; k < kTraySlots; ++k) {
      // Slots count from 0 and columns from 1, so `OptLen[0]` takes "OptLen_1". The "DiffProb_"
      // columns are not copied.
      read.OptLen[k] = row->template GetElementValByName<int>(fmt::format("OptLen_{}", k + 1), 0);
      read.OptProb[k] = Column(*row, "OptProb_", k + 1);
      read.RandProb[k] = Column(*row, "RandProb_", k + 1);
    }
    table.push_back(read);
  }
  return table;
}

template <class Folder>
LevelFolder FolderOf(LevelKind kind, const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& file : Folder::GetDataFileNamesUnder(path)) {
    // The ending is checked before the subtraction, so the length cannot wrap below zero;
    // "12.json" becomes "12", and files with other endings are left out.
    if (file.ends_with(kLevelEnding)) names.push_back(file.substr(0, file.size() - kLevelEnding.size()));
  }
  // `path` is captured by value because the reader outlives this call. Only names are gathered
  // here; a text is fetched when the reader is called.
  return LevelFolder(kind, std::move(names), [path](const std::string& name) {
    return Folder::GetDataFileText(path, name + std::string(kLevelEnding));
  });
}

}  // namespace

void DataEntityAdventureLevelConfig::DescribeElements(frame::ElementFields& f) {
  f.Add(ELEMENT(TargetType)).Add(ELEMENT(GemKind));
  DataEntity::DescribeElements(f);
}

// This row has no float column, so it needs no special case for whole numbers.
void DataEntityAdventureLevelConfig::AssignJTokenToEachElement(const std::string& elName, const frame::Json& jToken,
                                                               frame::Element& element) {
  DefaultAssignJTokenToElement(elName, jToken, element);
}

void DataEntityClassicDifficultyConfig::DescribeElements(frame::ElementFields& f) {
  // `DifficultyRows` builds these names from a prefix and a number, so a renamed column would no
  // longer be found there.
  f.Add(ELEMENT(OptLen_1)).Add(ELEMENT(OptLen_2)).Add(ELEMENT(OptLen_3));
  f.Add(ELEMENT(OptProb_1)).Add(ELEMENT(OptProb_2)).Add(ELEMENT(OptProb_3));
  f.Add(ELEMENT(RandProb_1)).Add(ELEMENT(RandProb_2)).Add(ELEMENT(RandProb_3));
  f.Add(ELEMENT(DiffProb_1)).Add(ELEMENT(DiffProb_2)).Add(ELEMENT(DiffProb_3));
  DataEntity::DescribeElements(f);
}

void DataEntityClassicDifficultyConfig::AssignJTokenToEachElement(const std::string& elName, const frame::Json& jToken,
                                                                  frame::Element& element) {
  // Capturing by reference is sound because the lambda is called, if at all, before
  // `AssignChanceOrDefault` returns.
  AssignChanceOrDefault(jToken, element, [&] { DefaultAssignJTokenToElement(elName, jToken, element); });
}

void DataClassicDifficultyConfig::Choose(const std::string& name) {
  // The same name keeps the cached rows, so repeated reads of one table do not load it again.
  if (name == tableName) return;
  tableName = name;
  ClearCache();
}

void DataEntityDataPawnGemProb::DescribeElements(frame::ElementFields& f) {
  f.Add(ELEMENT(GemProb_1)).Add(ELEMENT(GemProb_2)).Add(ELEMENT(GemProb_3));
  DataEntity::DescribeElements(f);
}

void DataEntityDataPawnGemProb::AssignJTokenToEachElement(const std::string& elName, const frame::Json& jToken,
                                                          frame::Element& element) {
  AssignChanceOrDefault(jToken, element, [&] { DefaultAssignJTokenToElement(elName, jToken, element); });
}

RuleTables ReadRuleTables(int remoteClassicDifficultyConfig) {
  RuleTables tables;
  // A copy, so that later changes to `tables.config` leave the holder's configuration alone.
  tables.config = *GameConfigHolder::Its().GetConfig();
  tables.classicDifficultyName = ClassicDifficultyTableName(tables.config, remoteClassicDifficultyConfig);
  DataClassicDifficultyConfig::Its().Choose(tables.classicDifficultyName);
  // Tested before fetching: without the table, `difficultyTables` stays empty and the read goes
  // on, unlike the two required tables below.
  if (frame::DataUtils::GetJObjectByDesignedJson(tables.classicDifficultyName)) {
    tables.difficultyTables.emplace(tables.classicDifficultyName, DifficultyRows(tables.classicDifficultyName));
  } else {
    LogError("the difficulty table {} is missing; random pieces are dealt", tables.classicDifficultyName);
  }

  // Called only for its throw, so that a missing table stops the read before its rows are fetched.
  RequiredTable("AdventureLevelConfig");
  for (const auto& row : DataAdventureLevelConfig::Its().FetchSome()) {
    tables.adventure.emplace_back(
        row->Id->Val().value_or(""),
        AdventureLevelRow{.TargetType = row->TargetType->Val().value_or(""), .GemKind = row->GemKind->Val()});
  }
  RequiredTable("PawnGemProb");
  for (const auto& row : DataPawnGemProb::Its().FetchSome()) {
    // The row's id is its threshold, parsed from text; an id without a value is passed on as empty
    // text.
    PawnGemRow read{.threshold = RowThreshold(row->Id->Val().value_or(""), "PawnGemProb")};
    for (int k = 0; k < kTraySlots; ++k) read.GemProb[k] = Column(*row, DataEntityDataPawnGemProb::GemProb_, k + 1);
    tables.pawnGemProb.push_back(read);
  }

  tables.classicLevels = FolderOf<DataClassicLevels>(LevelKind::Classic, "TextData/ClassicLevels");
  tables.gemLevels = FolderOf<DataGemLevels>(LevelKind::Gem, "TextData/GemLevels");
  tables.scoreLevels = FolderOf<DataScoreLevels>(LevelKind::Score, "TextData/ScoreLevels");
  tables.tutorialLevels = FolderOf<DataTutorialLevels>(LevelKind::Tutorial, "TextData/TutorialLevels");
  return tables;
}

void ClearRuleTableCaches() {
  DataClassicDifficultyConfig::Its().ClearCache();
  // The other two tables' rows too, so that an edited copy of either is read again whole.
  DataAdventureLevelConfig::Its().ClearCache();
  DataPawnGemProb::Its().ClearCache();
  // Clearing the rows is not enough, since they would be rebuilt from the parsed texts still held
  // here.
  frame::DataUtils::ClearCache();
  GameConfigHolder::Its().ClearCache();
  // The calendar's days and the daily results read them again too, from the copies that the next game reads.
  Shared<LaunchRuleTables>().tables.reset();
}

}  // namespace zembrel::older
