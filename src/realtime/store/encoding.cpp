/*
 * Turns tree paths and scalars into the bytes that a store keeps, and back. A path becomes a run
 * of self-ending keys, which TakeKey peels off one by one. A scalar has two forms: a rank for
 * sorting, which nothing here decodes, and a tagged text, which DecodeScalar reads by its first
 * byte.
 */
#include "realtime/store/encoding.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <charconv>
#include <iterator>
#include <limits>

#include "realtime/model/query.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {
namespace {

// Both sort before every byte that a key may hold.
constexpr char kKeyEnd = '\x01';
constexpr char kIndexMark = '\x02';

// The nearest double, then what an integer beyond 2^53 differs from it by.
void AppendNumber(std::string& out, const Value& number) {
  constexpr uint64_t kSignBit = uint64_t{1} << 63;
  constexpr int kNoDifference = 0x8000;
  // Folds -0.0 into 0.0, which compares equal but has other bits.
  const double nearest = number.AsDouble() == 0 ? 0.0 : number.AsDouble();
  const auto bits = std::bit_cast<uint64_t>(nearest);
  // Flipping a negative number's bits puts larger magnitudes first; setting the sign bit of the
  // others puts them after it.
  AppendBigEndian(out, bits & kSignBit ? ~bits : bits | kSignBit, 8);
  const long double difference = number.IsInt() ? static_cast<long double>(number.AsInt()) - nearest : 0;
  // The offset keeps the difference from going below zero, so that it sorts too: -1 gives 7FFF, 0
  // gives 8000, 1 gives 8001.
  AppendBigEndian(out, static_cast<uint64_t>(kNoDifference + static_cast<int>(difference)), 2);
}

template <class Number>
Value ParseNumber(std::string_view text) {
  Number number{};
  if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc()) {
    throw StoreError("The store holds a damaged number", true);
  }
  return number;
}

}  // namespace

void AppendBigEndian(std::string& out, uint64_t number, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>(number >> shift);
}

void AppendKey(std::string& out, std::string_view key) {
  // The length goes before the digits so that shorter index keys sort first: 9 follows the mark as
  // b9, 10 as c10.
  if (IsIndexKey(key)) out.append({kIndexMark, static_cast<char>('a' + key.size())});
  out += key;
  out += kKeyEnd;
}

size_t EncodedKeySize(std::string_view key) { return (IsIndexKey(key) ? 2 : 0) + key.size() + 1; }

void AppendPath(std::string& out, const Path& path) {
  for (const std::string& key : path) AppendKey(out, key);
}

std::string_view TakeKey(std::string_view& encoded) {
  // Skips the mark and length of an index key. `encoded` must not be empty; the key returned
  // points into its bytes.
  const size_t start = encoded.front() == kIndexMark ? 2 : 0;
  const size_t end = encoded.find(kKeyEnd, start);
  if (end == std::string_view::npos) throw StoreError("The store holds a damaged path", true);
  const std::string_view key = encoded.substr(start, end - start);
  encoded.remove_prefix(end + 1);
  return key;
}

void AppendRank(std::string& out, const Value& scalar) {
  if (scalar.IsBool()) {
    out += scalar.AsBool() ? 'B' : 'A';
  } else if (scalar.IsNumber()) {
    out += 'C';
    AppendNumber(out, scalar);
  } else {
    out += 'D';
    for (const char byte : std::string_view(scalar.AsString()).substr(0, kRankedTextBytes)) {
      out += byte;
      // A zero byte becomes 00 01, which sorts after the closing 00 00, so a text precedes a
      // longer one that begins with it.
      if (byte == '\0') out += '\x01';
    }
    out.append(2, '\0');
  }
}

std::string EncodeScalar(const Value& scalar) {
  std::string out;
  AppendScalar(out, scalar);
  return out;
}

void AppendScalar(std::string& out, const Value& scalar) {
  if (scalar.IsString()) {
    out += 's';
    out += scalar.AsString();
  } else if (scalar.IsInt()) {
    // Room for the tag, a sign and 19 digits: 18 + 3 = 21 bytes, which the lowest int64_t fills
    // exactly.
    std::array<char, std::numeric_limits<int64_t>::digits10 + 3> digits{'i'};
    const auto end = std::to_chars(digits.data() + 1, digits.data() + digits.size(), scalar.AsInt()).ptr;
    out.append(digits.data(), end);
  } else if (scalar.IsDouble()) {
    fmt::format_to(std::back_inserter(out), "d{}", scalar.AsDouble());
  } else {
    out += scalar.AsBool() ? 't' : 'f';
  }
}

// Follows the cases of AppendScalar without building the text, so the two must change together.
size_t EncodedScalarSize(const Value& scalar) {
  if (scalar.IsString()) return 1 + scalar.AsString().size();
  if (scalar.IsInt()) return 1 + fmt::formatted_size("{}", scalar.AsInt());
  if (scalar.IsDouble()) return 1 + fmt::formatted_size("{}", scalar.AsDouble());
  return 1;
}

Value DecodeScalar(std::string_view bytes) {
  if (bytes.starts_with('s')) return bytes.substr(1);
  if (bytes.starts_with('i')) return ParseNumber<int64_t>(bytes.substr(1));
  if (bytes.starts_with('d')) return ParseNumber<double>(bytes.substr(1));
  if (bytes == "t" || bytes == "f") return bytes == "t";
  throw StoreError("The store holds a damaged value", true);
}

}  // namespace zembrel::realtime
