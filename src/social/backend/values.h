#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/date_time.h"
#include "realtime/client/reference.h"

// The database hands back loosely typed values. Nothing here fails on one: a missing value gives the default (0, false,
// "" or 1970), and so does one that cannot be converted, which is logged.
namespace zembrel::social {

using realtime::DbQuery;
using realtime::DbRef;
using realtime::Snapshot;
using realtime::Value;

// A fraction goes to the nearest integer, halves to the even one. A number out of range cannot be converted.
int ToInt(const Value& value);
std::int64_t ToLong(const Value& value);
// A number that ToInt cannot convert, which reads as 0; above every int, a raise would keep it above every int to come.
bool PastAnInt(const Value& value);
float ToFloat(const Value& value);
bool ToBool(const Value& value);
std::string ToStringValue(const Value& value);
// Unix milliseconds as local time. A count beyond the years 1 to 9999 gives the present.
DateTime ToDateTime(const Value& value);
inline std::int64_t ToTimestamp(const DateTime& time) { return time.UnixMillis(); }

inline int ToInt(const Snapshot& node) { return ToInt(node.GetValue()); }
inline std::int64_t ToLong(const Snapshot& node) { return ToLong(node.GetValue()); }
inline float ToFloat(const Snapshot& node) { return ToFloat(node.GetValue()); }
inline bool ToBool(const Snapshot& node) { return ToBool(node.GetValue()); }
inline std::string ToStringValue(const Snapshot& node) { return ToStringValue(node.GetValue()); }
inline DateTime ToDateTime(const Snapshot& node) { return ToDateTime(node.GetValue()); }

// The fields of a record, or none at all, which tests false and reads as empty. Copies share their fields.
class FieldMap {
 public:
  FieldMap() = default;
  explicit FieldMap(Value::Map fields) : fields(std::make_shared<Value::Map>(std::move(fields))) {}
  // None unless the value has children.
  static FieldMap From(const Value& value) { return value.IsMap() ? FieldMap(value.Children()) : FieldMap(); }

  explicit operator bool() const { return fields != nullptr; }
  bool Contains(std::string_view key) const { return Entries().contains(key); }
  // Null for an absent key.
  const Value& operator[](std::string_view key) const;
  // Changes nothing in the database.
  void Set(std::string key, Value value);

  const Value::Map& Entries() const;
  auto begin() const { return Entries().begin(); }
  auto end() const { return Entries().end(); }
  Value ToValue() const { return Value(Entries()); }

 private:
  std::shared_ptr<Value::Map> fields;
};

inline FieldMap ToDictionary(const Snapshot& node) { return FieldMap::From(node.GetValue()); }

inline std::string SafeGetStr(const FieldMap& dic, std::string_view key) { return ToStringValue(dic[key]); }
inline int SafeGetInt(const FieldMap& dic, std::string_view key) { return ToInt(dic[key]); }
inline std::int64_t SafeGetLong(const FieldMap& dic, std::string_view key) { return ToLong(dic[key]); }
inline bool SafeGetBool(const FieldMap& dic, std::string_view key) { return ToBool(dic[key]); }
inline FieldMap SafeGetDic(const FieldMap& dic, std::string_view key) { return FieldMap::From(dic[key]); }
// DateTime::MinValue() for an absent key.
DateTime SafeGetDateTime(const FieldMap& dic, std::string_view key);

// The children in the snapshot's order, each made into a T from its snapshot.
template <class T>
std::vector<T> ToArray(const Snapshot& node) {
  std::vector<T> items;
  for (const Snapshot& child : node.Children()) {
    items.emplace_back(child);
  }
  return items;
}

}  // namespace zembrel::social
