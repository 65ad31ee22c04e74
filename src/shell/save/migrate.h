#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/save/save_record.h"

// Carries a player's progress over from the older build's saved state. That file is only ever read.
namespace zembrel::shell::Migrate {

// Inside the data folder.
inline constexpr std::string_view kOlderFile = "Temp/Save.txt";
// Where the older build keeps a file that it could not read when it began a run as a first play, until a later start
// reads it; the older file then holds what that run wrote. Both are the player's.
inline constexpr std::string_view kOlderUnreadFile = "Temp/Save.txt.unread";

enum class Outcome {
  NothingToRead,
  Migrated,
  // The record now has a returning player's defaults; the counters must come from the cloud after sign-in.
  Unreadable,
};

// Copies the older state over `record`, which is new and normalised.
Outcome DataMigrate(std::string_view scrambledText, std::string_view saveKey, SaveRecord& record, DateTime now);

// The older record `waiting` (the file that could not be read) with what the run `since` (its file, written since by a
// run begun as a first play) gained: its best score, game and gem counts and each day's wins where they are higher,
// its wins of another year beside the record's own, and its game where the record holds none. Higher values rather
// than sums, so that merging the result with `since` again changes nothing. Both are the plain texts of JSON objects;
// nothing when the run gained nothing that the record lacks.
std::optional<std::string> WithTheRunsGains(std::string_view waiting, std::string_view since);

// The scrambled text to migrate from the older file and the file that waits under kOlderUnreadFile: the waiting one,
// once it holds a record, with the older file's gains; else the older file.
std::string TextToMigrate(std::string olderFile, std::string_view waiting, std::string_view saveKey);

}  // namespace zembrel::shell::Migrate
