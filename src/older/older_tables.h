#pragma once

#include <optional>
#include <string>

#include "frame/data_tables.h"
#include "frame/my_config.h"
#include "older/rule_tables.h"

// The older build's rule data as the frame serves it: the game-rule switches as a configuration, the three keyed
// tables as rows of attribute hosts, and the level folders as free-form files. All of them are "TextData" resources of
// the frame's resource table; with the start scene's `useStreaming` and `useDebug` on, copies in the data folder's
// "Temp/TextData/" (the switches in "Temp/TextData/Configs/") win over them. A column of chances takes a whole number
// as that chance too: designers write a certain chance as 1.
namespace zembrel::older {

class GameConfigHolder : public frame::MyConfig<GameConfigHolder, GameConfig> {};

// A row of the adventure levels, by level number.
class DataEntityAdventureLevelConfig : public frame::HostType<DataEntityAdventureLevelConfig, frame::DataEntity> {
 public:
  std::shared_ptr<frame::Elm<std::string>> TargetType;
  std::shared_ptr<frame::Elm<int>> GemKind;

 protected:
  void DescribeElements(frame::ElementFields& f) override;
  void AssignJTokenToEachElement(const std::string& elName, const frame::Json& jToken,
                                 frame::Element& element) override;
  void AfterLoadFromJObj() override {}
};

class DataAdventureLevelConfig : public frame::Data<DataAdventureLevelConfig, DataEntityAdventureLevelConfig> {
 protected:
  std::string RelatedJsonName() const override { return "AdventureLevelConfig"; }
};

// A row of a classic difficulty table, by score threshold. The k-th tray piece reads "OptLen_k", "OptProb_k" and
// "RandProb_k"; "DiffProb_k" is what the other two leave to 1.
class DataEntityClassicDifficultyConfig : public frame::HostType<DataEntityClassicDifficultyConfig, frame::DataEntity> {
 public:
  std::shared_ptr<frame::Elm<int>> OptLen_1, OptLen_2, OptLen_3;
  std::shared_ptr<frame::Elm<float>> OptProb_1, OptProb_2, OptProb_3;
  std::shared_ptr<frame::Elm<float>> RandProb_1, RandProb_2, RandProb_3;
  std::shared_ptr<frame::Elm<float>> DiffProb_1, DiffProb_2, DiffProb_3;

 protected:
  void DescribeElements(frame::ElementFields& f) override;
  void AssignJTokenToEachElement(const std::string& elName, const frame::Json& jToken,
                                 frame::Element& element) override;
  void AfterLoadFromJObj() override {}
};

// The table is the one that the switches and the remote configuration name (`ClassicDifficultyTableName`).
class DataClassicDifficultyConfig : public frame::Data<DataClassicDifficultyConfig, DataEntityClassicDifficultyConfig> {
 public:
  // Forgets the rows of another table.
  void Choose(const std::string& tableName);

 protected:
  std::string RelatedJsonName() const override { return tableName; }

 private:
  std::string tableName = "ClassicDifficultyConfig_0";
};

// A row of the gem chances of the tray's pieces, by the gems still to collect.
class DataEntityDataPawnGemProb : public frame::HostType<DataEntityDataPawnGemProb, frame::DataEntity> {
 public:
  static constexpr auto GemProb_ = "GemProb_";

  std::shared_ptr<frame::Elm<float>> GemProb_1, GemProb_2, GemProb_3;

 protected:
  void DescribeElements(frame::ElementFields& f) override;
  void AssignJTokenToEachElement(const std::string& elName, const frame::Json& jToken,
                                 frame::Element& element) override;
  void AfterLoadFromJObj() override {}
};

class DataPawnGemProb : public frame::Data<DataPawnGemProb, DataEntityDataPawnGemProb> {
 protected:
  std::string RelatedJsonName() const override { return "PawnGemProb"; }
};

class DataClassicLevels : public frame::DataFreeStyle<DataClassicLevels> {};
class DataGemLevels : public frame::DataFreeStyle<DataGemLevels> {};
class DataScoreLevels : public frame::DataFreeStyle<DataScoreLevels> {};
class DataTutorialLevels : public frame::DataFreeStyle<DataTutorialLevels> {};

// The rule tables through the services above, the classic difficulty table chosen with the remote switch. Throws
// std::runtime_error, naming the table, for an adventure or gem table that is missing or has a row that is not a
// number; a missing difficulty table is logged, and random pieces are dealt.
RuleTables ReadRuleTables(int remoteClassicDifficultyConfig);

// The tables as read for the launch, for the calendar and the daily results (`LoadedRuleTables`, older_state.h).
struct LaunchRuleTables {
  std::optional<RuleTables> tables;
};

// So that the next read takes the texts again: the tables' rows, the parsed texts and the switches, in that order, and
// the launch's tables.
void ClearRuleTableCaches();

}  // namespace zembrel::older
