// Feeds arbitrary text to the JSON readers and writers that take what the game did not write: the client's own reader
// of the service's frames and of its files on disk, and the checks that stand before the library's reader of outside
// tables. Faults: the client's reader taking a text that a strict reader refuses, refusing one that it takes (other
// than for nesting deeper than it keeps, a number too large for a double, or bytes after a zero byte) or reading it as
// another value; a value that is not read again as it was written; a depth below that of what the text holds; and an
// exception other than the one promised.
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "realtime/model/error.h"
#include "realtime/model/value.h"

namespace {

using zembrel::realtime::Value;
using Json = nlohmann::json;

void Check(bool holds) {
  if (!holds) std::abort();
}

size_t DepthOf(const Json& json) {
  size_t deepest = 0;
  if (json.is_structured()) {
    for (const Json& member : json) deepest = std::max(deepest, DepthOf(member));
    ++deepest;
  }
  return deepest;
}

bool HoldsInfinity(const Json& json) {
  if (json.is_structured()) {
    for (const Json& member : json) {
      if (HoldsInfinity(member)) return true;
    }
    return false;
  }
  return json.is_number_float() && !std::isfinite(json.get<double>());
}

// The value that the client's reader should make of what the library read.
Value ValueOf(const Json& json) {
  switch (json.type()) {
    case Json::value_t::object: {
      Value::Map children;
      for (const auto& [key, member] : json.items()) {
        if (Value child = ValueOf(member); !child.IsNull()) children.insert_or_assign(key, std::move(child));
      }
      return Value(std::move(children));
    }
    case Json::value_t::array: {
      Value::Map children;
      for (size_t index = 0; index < json.size(); ++index) {
        if (Value child = ValueOf(json[index]); !child.IsNull())
          children.insert_or_assign(std::to_string(index), child);
      }
      return Value(std::move(children));
    }
    case Json::value_t::string: return json.get<std::string>();
    case Json::value_t::boolean: return json.get<bool>();
    case Json::value_t::number_integer: return json.get<int64_t>();
    case Json::value_t::number_unsigned: {
      const auto number = json.get<uint64_t>();
      return number > uint64_t{INT64_MAX} ? Value(static_cast<double>(number)) : Value(number);
    }
    case Json::value_t::number_float: return json.get<double>();
    default: return nullptr;
  }
}

void TryValue(std::string_view text, const Json& strict) {
  std::optional<Value> value;
  try {
    value = Value::FromJson(text);
  } catch (const zembrel::realtime::Error&) {
  }
  if (strict.is_discarded()) {
    Check(!value);
    return;
  }
  if (!value) {
    // The library stops at a zero byte, as in a C string, and takes what comes before it.
    Check(DepthOf(strict) > zembrel::realtime::kMaxDepth || HoldsInfinity(strict) ||
          text.find('\0') != std::string_view::npos);
    return;
  }
  Check(*value == ValueOf(strict));
  const std::string written = value->ToJson();
  const Value again = Value::FromJson(written);
  Check(again == *value && again.ToJson() == written);
}

void TryOutsideTable(std::string_view text, const Json& strict) {
  const size_t depth = zembrel::JsonDepth(text, SIZE_MAX);
  // A key given twice keeps its last value only, which may nest less deeply than the first.
  if (!strict.is_discarded() && text.find('\0') == std::string_view::npos) Check(depth >= DepthOf(strict));
  try {
    const Json table = zembrel::ParseOutsideTable<Json>(text, "the table");
    Check(!strict.is_discarded() && depth <= zembrel::kMaxJsonDepth);
  } catch (const zembrel::InvalidArgument&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  const std::string_view text(bytes, size);
  // The library's own reader recurses; deeper texts are the depth check's to refuse.
  const Json strict =
      zembrel::JsonDepth(text, 1000) > 1000 ? Json(Json::value_t::discarded) : Json::parse(text, nullptr, false);
  TryValue(text, strict);
  TryOutsideTable(text, strict);
  return 0;
}
