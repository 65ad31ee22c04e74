#pragma once

#include <string_view>

#include "shell/save/save_record.h"

// Carries a player's progress over from the older build's saved state. That file is only ever read.
namespace zembrel::shell::Migrate {

// Inside the data folder.
inline constexpr std::string_view kOlderFile = "Temp/Save.txt";

enum class Outcome {
  NothingToRead,
  Migrated,
  // The record now has a returning player's defaults; the counters must come from the cloud after sign-in.
  Unreadable,
};

// Copies the older state over `record`, which is new and normalised.
Outcome DataMigrate(std::string_view scrambledText, std::string_view saveKey, SaveRecord& record, DateTime now);

}  // namespace zembrel::shell::Migrate
