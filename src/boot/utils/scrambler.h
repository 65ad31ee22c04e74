#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A repeating-XOR scramble that keeps the older build's files from being edited by hand. It is not encryption.
// Every routine here is its own inverse, and files on players' devices depend on the exact bytes.
namespace zembrel::boot::scrambler {

using Bytes = std::vector<std::uint8_t>;

// `count` key bytes, drawn alternately from the back and the front of `key` and padded at the front.
Bytes KeyBytes(std::string_view key, size_t count);

// `count` characters derived from the first characters of `key`.
std::string KeyText(std::string_view key, size_t count);

// XORs `bytes` with the repeating `xorCode`, as if they lay at `offset` in a longer stream.
// Throws InvalidArgument for an empty code, unless there are no bytes.
void XorBytes(std::span<std::uint8_t> bytes, std::span<const std::uint8_t> xorCode, size_t offset = 0);

// Scrambles or restores a UTF-8 text, one UTF-16 unit at a time. Throws as XorBytes does for an empty key.
std::string ScrambleText(std::string_view text, std::string_view key);

// Scrambles or restores bytes in place.
void ScrambleBytes(std::span<std::uint8_t> bytes, std::string_view key);

// Scrambles or restores a file's content in place, with a key derived from the name of `file`.
void ScrambleFileContent(std::span<std::uint8_t> content, const std::filesystem::path& file);

}  // namespace zembrel::boot::scrambler
