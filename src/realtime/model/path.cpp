/*
 * Checks the keys and paths of the tree and gives keys their sort order. A path made from text or
 * from a span of keys has its keys pass IsValidKey and its length stay within kMaxDepth. Taking a
 * head or tail or joining two paths copies keys that were already checked, so joining needs to
 * check the new depth alone. Bad text throws, while OfKeys returns nothing.
 */
#include "realtime/model/path.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "realtime/model/error.h"

namespace zembrel::realtime {
namespace {

// A longer run of digits is an ordinary key and sorts by its bytes, after the index keys.
constexpr size_t kMaxIndexDigits = 18;

void CheckDepth(size_t depth) {
  if (depth > kMaxDepth) throw Error(ErrorCode::InvalidArgument, fmt::format("A path has at most {} keys", kMaxDepth));
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  // Indexed by the number of trailing bytes: the smallest code point that needs so many. A smaller
  // one is an overlong form, such as C0 80 for zero, and is refused.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) continue;
    if (lead < 0xC0 || lead > 0xF7) return false;
    const size_t trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    if (i + trailing > text.size()) return false;
    // Keeps the payload bits of the lead byte: five, four or three of them for one, two or three
    // trailing bytes. E2 82 AC starts with 2 and ends as 0x20AC.
    char32_t point = lead & (0x3F >> trailing);
    for (const unsigned char byte : text.substr(i, trailing)) {
      if ((byte & 0xC0) != 0x80) return false;
      point = point << 6 | (byte & 0x3F);
    }
    if (point < kSmallest[trailing] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += trailing;
  }
  return true;
}

bool IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes || key.front() == '.') return false;
  // Keys are nearly always ASCII, which needs one look at each byte.
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c >= 0x80) {
      const std::string_view rest = key.substr(i);
      return std::ranges::none_of(rest,
                                  [](unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '/'; }) &&
             IsValidUtf8(rest);
    }
    if (c < 0x20 || c == 0x7F || c == '/') return false;
  }
  return true;
}

bool IsIndexKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxIndexDigits || (key.front() == '0' && key.size() > 1)) return false;
  return std::ranges::all_of(key, [](char c) { return c >= '0' && c <= '9'; });
}

bool KeyLess::operator()(std::string_view a, std::string_view b) const {
  const bool aIsIndex = IsIndexKey(a);
  if (aIsIndex != IsIndexKey(b)) return aIsIndex;
  // Without leading zeros the shorter number is the smaller, so "9" precedes "10". At equal length
  // the byte order is the order of the numbers.
  if (aIsIndex && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

Path::Path(std::string_view text) {
  std::string_view rest = text.starts_with('/') ? text.substr(1) : text;
  if (rest.empty()) return;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view key = rest.substr(0, slash);
    if (!IsValidKey(key)) {
      // Text that is long or not UTF-8 stays out of the message, which may be shown to a player.
      const std::string_view shown = text.size() <= kMaxKeyBytes && IsValidUtf8(text) ? text : "...";
      throw Error(ErrorCode::InvalidArgument, fmt::format("The path \"{}\" has an empty or invalid key", shown));
    }
    keys.emplace_back(key);
    // Checked after each key, so an overlong path stops at the first key too many.
    CheckDepth(keys.size());
    if (slash == std::string_view::npos) return;
    // After a trailing "/" the rest is empty, and the next round refuses it as an empty key: "a/"
    // throws.
    rest.remove_prefix(slash + 1);
  }
}

std::optional<Path> Path::OfKeys(std::span<const std::string_view> keys) {
  if (keys.size() > kMaxDepth || !std::ranges::all_of(keys, IsValidKey)) return std::nullopt;
  Path path;
  path.keys.assign(keys.begin(), keys.end());
  return path;
}

std::string Path::Key() const { return IsRoot() ? std::string() : keys.back(); }

Path Path::Parent() const { return Head(IsRoot() ? 0 : Size() - 1); }

Path Path::operator/(std::string_view relative) const {
  const Path below(relative);
  // "" and "/" parse as the root, and joining that would yield this very node instead of one below
  // it.
  if (below.IsRoot()) throw Error(ErrorCode::InvalidArgument, fmt::format("An empty key below \"/{}\"", ToString()));
  return *this / below;
}

Path Path::operator/(const Path& relative) const {
  CheckDepth(Size() + relative.Size());
  Path joined;
  joined.keys.reserve(Size() + relative.Size());
  joined.keys.insert(joined.keys.end(), begin(), end());
  joined.keys.insert(joined.keys.end(), relative.begin(), relative.end());
  return joined;
}

// A count beyond the path's size is cut to it: Head then gives the whole path and Tail the root.
Path Path::Head(size_t count) const {
  Path head;
  head.keys.assign(begin(), begin() + static_cast<ptrdiff_t>(std::min(count, Size())));
  return head;
}

Path Path::Tail(size_t count) const {
  Path tail;
  tail.keys.assign(begin() + static_cast<ptrdiff_t>(std::min(count, Size())), end());
  return tail;
}

bool Path::Contains(const Path& other) const {
  // The size comes first because std::equal reads as many keys from `other` as this path has.
  return Size() <= other.Size() && std::equal(begin(), end(), other.begin());
}

std::string Path::ToString() const {
  size_t size = keys.size();
  for (const std::string& key : keys) size += key.size();
  std::string text;
  text.reserve(size);
  for (const std::string& key : keys) {
    if (!text.empty()) text += '/';
    text += key;
  }
  return text;
}

}  // namespace zembrel::realtime
