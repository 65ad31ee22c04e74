#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Whole-file operations that block. Each throws an `Error` that names the file and the reason. Game code goes through
// `DataFolder`, which does the writing off the main thread.
namespace zembrel {

// Nothing when there is no such file. A file that is there and cannot be read is an error, never "nothing".
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file);
// The same for a file that must be a regular one. Anything else (a pipe, a device) is an error, found without waiting
// on it.
std::optional<std::string> ReadRegularFileIfPresent(const std::filesystem::path& file);

// Creates missing folders. After a failure, a crash or a power cut the file has its old content or the new, whole.
void ReplaceFile(const std::filesystem::path& file, std::string_view content);
// Adds to the end of the file, creating it and its folders. A crash may keep any part of the content, the rest of the
// file as it was.
void AppendToFile(const std::filesystem::path& file, std::string_view content);
// The same for what must never hold the game: it takes only a file or a device (a terminal, /dev/null), and never waits
// on it. Anything else in its place (a pipe, a socket, a folder) is an error, found without waiting on it, and so is a
// device that cannot take the whole content at once.
void AppendWithoutWaiting(const std::filesystem::path& file, std::string_view content);
// Puts `from` in the place of `to`, creating its folders; after a crash one of them holds the file, whole.
void MoveFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zembrel
