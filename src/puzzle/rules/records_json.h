#pragma once

#include <nlohmann/json_fwd.hpp>

#include "puzzle/rules/level_info.h"
#include "puzzle/rules/records.h"

// The saved form of the game records, found by the JSON library: `json = record`, `json.get<GameData>()`.
// A member that is missing or null keeps its default; one of the wrong type throws the library's error.
namespace zembrel::puzzle {

void to_json(nlohmann::ordered_json& json, const Cell& cell);
void to_json(nlohmann::ordered_json& json, const MatrixBlock& block);
void to_json(nlohmann::ordered_json& json, const BlockGrid& grid);
void to_json(nlohmann::ordered_json& json, const GameData& data);
void to_json(nlohmann::ordered_json& json, const MainMatrixData& data);
void to_json(nlohmann::ordered_json& json, const BottomMatrixData& data);
void to_json(nlohmann::ordered_json& json, const ClassicData& data);
void to_json(nlohmann::ordered_json& json, const GemModeData& data);
void to_json(nlohmann::ordered_json& json, const ScoreModeData& data);
void to_json(nlohmann::ordered_json& json, const LevelInfo& level);

void from_json(const nlohmann::ordered_json& json, Cell& cell);
void from_json(const nlohmann::ordered_json& json, MatrixBlock& block);
// A grid that is not square reads as one without cells.
void from_json(const nlohmann::ordered_json& json, BlockGrid& grid);
void from_json(const nlohmann::ordered_json& json, GameData& data);
void from_json(const nlohmann::ordered_json& json, MainMatrixData& data);
void from_json(const nlohmann::ordered_json& json, BottomMatrixData& data);
void from_json(const nlohmann::ordered_json& json, ClassicData& data);
void from_json(const nlohmann::ordered_json& json, GemModeData& data);
void from_json(const nlohmann::ordered_json& json, ScoreModeData& data);
void from_json(const nlohmann::ordered_json& json, LevelInfo& level);

}  // namespace zembrel::puzzle
