/*
 * Derives repeating keys from strings and XORs text, byte buffers and file contents with them. The
 * scramble functions differ in key length and unit, but each takes its key from KeyBytes and ends
 * in Xor, so a second run with the same key restores the input.
 */
#include "boot/utils/scrambler.h"

#include "engine/core/errors.h"
#include "engine/core/unicode.h"

namespace zembrel::boot::scrambler {
namespace {

constexpr size_t kFillMultiplier = 37;
constexpr char16_t kKeyTextModulus = 127;
constexpr char kKeyTextFill = '#';
constexpr size_t kByteKeyLength = 4;
constexpr size_t kFileKeyLength = 16;

template <class Unit>
void Xor(std::span<Unit> units, std::span<const std::uint8_t> code, size_t offset) {
  if (code.empty() && !units.empty()) throw InvalidArgument("Cannot scramble with an empty key");
  for (size_t i = 0; i < units.size(); ++i) units[i] ^= code[(offset + i) % code.size()];
}

}  // namespace

// For "abc" and a count of 4 it draws 'c', then 'a', stops at 'b', and puts two bytes of 2 * 37 =
// 74 in front.
Bytes KeyBytes(std::string_view key, size_t count) {
  Bytes bytes;
  // The byte at which the two ends meet is never drawn.
  for (bool fromBack = true; bytes.size() < count && key.size() > 1; fromBack = !fromBack) {
    bytes.push_back(static_cast<std::uint8_t>(fromBack ? key.back() : key.front()));
    key = key.substr(fromBack ? 0 : 1, key.size() - 1);
  }
  const size_t missing = count - bytes.size();
  bytes.insert(bytes.begin(), missing, static_cast<std::uint8_t>(missing * kFillMultiplier));
  return bytes;
}

std::string KeyText(std::string_view key, size_t count) {
  std::string text;
  for (const char16_t unit : ToUtf16(key)) text += static_cast<char>(unit % kKeyTextModulus);
  text.resize(count, kKeyTextFill);
  return text;
}

void XorBytes(std::span<std::uint8_t> bytes, std::span<const std::uint8_t> xorCode, size_t offset) {
  Xor(bytes, xorCode, offset);
}

std::string ScrambleText(std::string_view text, std::string_view key) {
  std::u16string units = ToUtf16(text);
  // A key byte changes only the low half of a unit, so surrogates keep their kind and the result
  // survives conversion to UTF-8.
  Xor(std::span(units), KeyBytes(key, Utf16Length(key)), 0);
  return ToUtf8(units);
}

void ScrambleBytes(std::span<std::uint8_t> bytes, std::string_view key) {
  XorBytes(bytes, KeyBytes(key, kByteKeyLength));
}

void ScrambleFileContent(std::span<std::uint8_t> content, const std::filesystem::path& file) {
  // The key ignores the folder and letter case, but content scrambled under one name may not
  // restore under another.
  XorBytes(content, KeyBytes(ToLower(file.filename().string()), kFileKeyLength));
}

}  // namespace zembrel::boot::scrambler
