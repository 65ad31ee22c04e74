/*
 * Checks writes, works out what they leave in a node, and turns them to and from their list form.
 * A value may contain placeholders, maps whose one key is `.sv`, which get their result only when
 * Resolve meets the node they replace. MakeChanges and MakeChange pass through Validate, which
 * sorts and may throw; ApplyChange calls Resolve for the part of a change that concerns one node.
 * ToValue and AppendJsonMembers must keep to the same form, as ChangesFrom reads it back.
 */
#include "realtime/model/change.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "realtime/model/error.h"

namespace zembrel::realtime {
namespace {

// Leaves room in a PostgreSQL index entry for a rank beside the path.
constexpr size_t kMaxPathBytes = 1024;

const Value& IncrementOf(const Value& value) { return value[".sv"]["increment"]; }

const Value& TakeOf(const Value& value) { return value[".sv"]["take"]; }

// The amount must not be negative, so negating it in Resolve and AsTaken cannot overflow; a
// negative take is no placeholder at all.
bool IsTake(const Value& value) { return TakeOf(value).IsInt() && TakeOf(value).AsInt() >= 0; }

const Value& RaiseOf(const Value& value) { return value[".sv"]["raise"]; }

// What a take may take from: a stored number, or nothing.
bool Holds(const Value& old, int64_t amount) {
  if (old.IsInt()) return old.AsInt() >= amount;
  if (old.IsDouble()) return old.AsDouble() >= static_cast<double>(amount);
  return old.IsNull() && amount == 0;
}

bool IsServerTime(const Value& value) { return value[".sv"].AsString() == "timestamp"; }

bool IsPlaceholder(const Value& value) {
  return value.Children().size() == 1 &&
         (IsServerTime(value) || IncrementOf(value).IsInt() || IsTake(value) || RaiseOf(value).IsInt());
}

// Returns the end of Validate's message, or null if it finds no fault. Depth and bytes count from
// the root of the tree: under a path of 3 bytes, the child `cd` is checked with 3 + 2 + 1 = 6, the
// 1 being for its slash.
const char* FaultIn(const Value& value, size_t depth, size_t pathBytes) {
  if (depth > kMaxDepth || pathBytes > kMaxPathBytes) return "lies too deep";
  if (value.IsDouble() && !std::isfinite(value.AsDouble())) return "holds a number that is not finite";
  if (!IsValidUtf8(value.AsString())) return "holds a text that is not UTF-8";
  // Must come before the key loop, which would otherwise judge `.sv` as an ordinary key.
  if (IsPlaceholder(value)) return nullptr;
  for (const auto& [key, child] : value.Children()) {
    if (!IsValidKey(key)) return "holds an empty or invalid key";
    if (const char* fault = FaultIn(child, depth + 1, pathBytes + key.size() + 1)) return fault;
  }
  return nullptr;
}

Value Add(const Value& old, int64_t amount) {
  if (old.IsDouble()) return old.AsDouble() + static_cast<double>(amount);
  int64_t sum = 0;
  // Saturates instead of wrapping: INT64_MAX plus 1 stays INT64_MAX.
  if (__builtin_add_overflow(old.AsInt(), amount, &sum)) return amount > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

// A sum with a ceiling, where the increment names one.
Value AtMost(Value sum, const Value& most) {
  if (!most.IsInt()) return sum;
  if (sum.IsInt() && sum.AsInt() <= most.AsInt()) return sum;
  if (sum.IsDouble() && sum.AsDouble() <= static_cast<double>(most.AsInt())) return sum;
  // The ceiling also pulls down a number that was above it before: 15 plus 1 with a ceiling of 10
  // gives 10.
  return most;
}

// What a stored number keeps when it is raised to `floor`: itself if it is as high, else `floor`.
Value Raise(const Value& old, int64_t floor) {
  if (old.IsInt() && old.AsInt() >= floor) return old;
  if (old.IsDouble() && old.AsDouble() >= static_cast<double>(floor)) return old;
  return floor;
}

}  // namespace

Changes MakeChanges(const Path& base, const Update& update) {
  Changes changes;
  for (const auto& [relative, value] : update) changes.push_back({base / relative, value});
  Validate(changes);
  return changes;
}

Changes MakeChange(Path path, Value value) {
  Changes changes{{std::move(path), std::move(value)}};
  Validate(changes);
  return changes;
}

void Validate(Changes& changes) {
  std::ranges::sort(changes, {}, &Change::path);
  for (size_t i = 0; i < changes.size(); ++i) {
    const auto& [path, value] = changes[i];
    const std::string text = path.ToString();
    const char* fault = FaultIn(value, path.Size(), text.size());
    // Comparing neighbours is enough only if sorting puts a path right before those below it: of
    // a, a/b and a/c, the pair a and a/b is caught.
    if (i > 0 && changes[i - 1].path.Contains(path)) fault = "overlaps another path of the same update";
    // The root may be removed or replaced by a map, but a placeholder there would leave a number
    // in place of the whole tree.
    if (path.IsRoot() && !value.IsNull() && (!value.IsMap() || IsPlaceholder(value))) fault = "must have children";
    if (fault) throw Error(ErrorCode::InvalidArgument, fmt::format("The value for \"/{}\" {}", text, fault));
  }
}

Value Resolve(const Value& value, const Value& old, int64_t now) {
  if (!value.IsMap()) return value;
  if (const Value& placeholder = value[".sv"]; !placeholder.IsNull()) {
    if (placeholder.AsString() == "timestamp") return now;
    if (const Value& increment = placeholder["increment"]; increment.IsInt()) {
      return AtMost(Add(old, increment.AsInt()), placeholder["most"]);
    }
    // A take is all or nothing: 3 from 5 leaves 2, while 7 from 5 leaves 5. Covers tells the two
    // outcomes apart.
    if (IsTake(value)) return Holds(old, TakeOf(value).AsInt()) ? Add(old, -TakeOf(value).AsInt()) : old;
    if (const Value& floor = placeholder["raise"]; floor.IsInt()) return Raise(old, floor.AsInt());
  }
  Value::Map children;
  // Walks the new children only, so an old child that `value` does not name is gone from the
  // result.
  for (const auto& [key, child] : value.Children())
    children.emplace_hint(children.end(), key, Resolve(child, old[key], now));
  return children;
}

bool HoldsIncrement(const Value& value) {
  return IsIncrement(value) ||
         std::ranges::any_of(value.Children(), [](const auto& child) { return HoldsIncrement(child.second); });
}

bool IsIncrement(const Value& value) { return IncrementOf(value).IsInt() || IsTake(value) || RaiseOf(value).IsInt(); }

bool IsRaise(const Value& value) { return RaiseOf(value).IsInt(); }

bool Covers(const Value& value, const Value& old) {
  if (IsTake(value)) return Holds(old, TakeOf(value).AsInt());
  if (IsPlaceholder(value)) return true;
  return std::ranges::all_of(value.Children(),
                             [&](const auto& child) { return Covers(child.second, old[child.first]); });
}

Value AsTaken(const Value& value) {
  if (IsTake(value)) return Value::Increment(-TakeOf(value).AsInt());
  if (!value.IsMap() || IsPlaceholder(value) || !HoldsIncrement(value)) return value;
  Value::Map children;
  for (const auto& [key, child] : value.Children()) children.emplace_hint(children.end(), key, AsTaken(child));
  return children;
}

void ApplyChange(const Change& change, const Path& path, Value& node, int64_t now) {
  if (change.path.Contains(path)) {
    // The change is at the node or above it: for a node at a/b and a change at a, the part of the
    // new value at b becomes the node.
    node = Resolve(change.value.At(path.Tail(change.path.Size())), node, now);
  } else if (path.Contains(change.path)) {
    // The change lies below the node: for a node at a and a change at a/b/c, only b/c inside it is
    // replaced.
    const Path below = change.path.Tail(path.Size());
    node.Set(below, Resolve(change.value, node.At(below), now));
  }
}

Value ToValue(const Changes& changes) {
  std::vector<Value> items;
  for (const auto& [path, value] : changes) items.push_back(Value::Of({{"p", path.ToString()}, {"v", value}}));
  return Value::List(items);
}

void AppendJsonMembers(std::string& json, const Changes& changes, size_t first) {
  for (size_t i = first; i < changes.size(); ++i) {
    const auto& [path, value] = changes[i];
    // Members are keyed by their index, and only index 0 opens the brace, so a call with a later
    // `first` goes on with a comma.
    json += i == 0 ? '{' : ',';
    json += '"';
    char digits[24];
    json.append(digits, std::to_chars(std::begin(digits), std::end(digits), i).ptr);
    json += "\":{\"p\":\"";
    // A key holds no control character, so only quotes and backslashes are escaped.
    for (size_t k = 0; k < path.Size(); ++k) {
      if (k > 0) json += '/';
      const std::string& key = path[k];
      if (key.find_first_of("\"\\") == std::string::npos) {
        json += key;
        continue;
      }
      for (const char c : key) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
      }
    }
    json += '"';
    // A map holds no null child, so a removal has no "v".
    if (!value.IsNull()) {
      json += ",\"v\":";
      value.AppendJson(json);
    }
    json += '}';
  }
}

std::string ToJson(const Changes& changes) {
  // Without members, nothing would open the brace that is closed below.
  if (changes.empty()) return "null";
  std::string json;
  AppendJsonMembers(json, changes, 0);
  json += '}';
  return json;
}

Changes ChangesFrom(const Value& list) {
  Changes changes;
  for (const auto& [index, item] : list.Children()) {
    if (!item["p"].IsString()) throw Error(ErrorCode::InvalidArgument, "A change has no path");
    // An absent `v` reads as null, so a removal survives the round trip.
    changes.push_back({Path(item["p"].AsString()), item["v"]});
  }
  return changes;
}

}  // namespace zembrel::realtime
