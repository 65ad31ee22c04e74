#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "realtime/model/path.h"

namespace zembrel::realtime {

// A node of the tree: nothing, a scalar, or children by key. Cheap to copy: children are shared until changed.
// A node never holds a null child, and a node without children is null.
class Value {
 public:
  using Map = std::map<std::string, Value, KeyLess>;

  Value() = default;
  Value(std::nullptr_t) {}
  template <std::same_as<bool> T>
  Value(T flag) : data(flag) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T number) : data(static_cast<int64_t>(number)) {}
  Value(double number) : data(number) {}
  Value(std::string text) : data(std::move(text)) {}
  Value(std::string_view text) : data(std::string(text)) {}
  Value(const char* text) : data(std::string(text)) {}
  Value(Map children);

  // Value::Of({{"name", "Ann"}, {"level", 3}})
  static Value Of(std::initializer_list<Map::value_type> children) { return Value(Map(children)); }
  // A list is stored as the children "0", "1", ...
  static Value List(const std::vector<Value>& items);
  // Placeholders that the service replaces when it applies a write: by its clock in Unix milliseconds, and by the
  // stored number (0 if there is none) plus `amount`. They are the maps {".sv": "timestamp"} and
  // {".sv": {"increment": amount}}.
  static Value ServerTime();
  static Value Increment(int64_t amount);
  // The same, but no higher than `most`: a count with a ceiling that writers adding at once never pass together. A
  // stored number above `most` comes down to it. The map {".sv": {"increment": amount, "most": most}}, which a reader
  // that knows no ceiling takes for a plain increment.
  static Value IncrementUpTo(int64_t amount, int64_t most);
  // The stored number less `amount`, which is at least 0, when the node holds that much. When it does not, the service
  // refuses the whole write with ErrorCode::NotEnough to a writer whom the rules let write there (any other is refused
  // for his rights, whatever the node holds); a client that shows the write before its answer leaves the node as it
  // is. The map {".sv": {"take": amount}}.
  static Value Take(int64_t amount);
  // The stored number, or `floor` when nothing higher is stored: a value that only rises, which a writer that is behind
  // never lowers. The map {".sv": {"raise": floor}}.
  static Value Raise(int64_t floor);

  bool IsNull() const { return std::holds_alternative<std::monostate>(data); }
  bool IsBool() const { return std::holds_alternative<bool>(data); }
  bool IsInt() const { return std::holds_alternative<int64_t>(data); }
  bool IsDouble() const { return std::holds_alternative<double>(data); }
  bool IsNumber() const { return IsInt() || IsDouble(); }
  bool IsString() const { return std::holds_alternative<std::string>(data); }
  bool IsMap() const { return std::holds_alternative<std::shared_ptr<Map>>(data); }

  // These convert nothing: a value of another kind gives false, 0, "" or no children. AsDouble also takes an integer.
  bool AsBool() const;
  int64_t AsInt() const;
  double AsDouble() const;
  const std::string& AsString() const;
  const Map& Children() const;

  // Null where there is no such node.
  const Value& operator[](std::string_view key) const;
  const Value& At(const Path& path) const;
  // Replaces the node at `path` below this one; null removes it, and with it every parent that is left empty.
  void Set(const Path& path, Value value);

  // The integer 1 and the float 1.0 differ.
  bool operator==(const Value& other) const;

  std::string ToJson() const;
  // The same, at the end of `out`.
  void AppendJson(std::string& out) const;
  // Arrays become lists. Throws Error(InvalidArgument).
  static Value FromJson(std::string_view json);

 private:
  void SetBelow(const Path& path, size_t depth, Value&& value);

  std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<Map>> data;
};

// A multi-path update: relative path (a leading "/" is allowed) to the new value; null deletes.
using Update = Value::Map;

// For test output.
std::ostream& operator<<(std::ostream& out, const Value& value);

}  // namespace zembrel::realtime
