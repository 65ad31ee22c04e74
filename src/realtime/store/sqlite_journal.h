#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace zembrel::realtime {

// The journal begins with a header, and each page in it with a header of its own.
inline constexpr size_t kJournalHeaderBytes = 32;
inline constexpr size_t kJournalFrameHeaderBytes = 24;

// SQLite replays its write-ahead journal up to the first frame whose checksum fails and silently drops the rest. After
// a crash only the last, unacknowledged commit may be torn; a commit that stands after a damaged frame was
// acknowledged, and would be lost. Returns what is wrong with the journal of `store` then, and nothing otherwise.
std::optional<std::string> FindLostCommits(const std::filesystem::path& store);

}  // namespace zembrel::realtime
