#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "realtime/model/error.h"
#include "realtime/model/value.h"

namespace zembrel::realtime {
namespace {

// The deepest tree, and the frame around it.
constexpr size_t kMaxNesting = kMaxDepth + 8;

// Builds a Value without recursion, and gives up as soon as the text nests too deeply.
class ValueBuilder final : public nlohmann::json::json_sax_t {
 public:
  Value result;

  bool null() override { return Add(nullptr); }
  bool boolean(bool flag) override { return Add(flag); }
  bool number_integer(int64_t number) override { return Add(number); }
  bool number_unsigned(uint64_t number) override {
    return number > std::numeric_limits<int64_t>::max() ? Add(static_cast<double>(number)) : Add(number);
  }
  bool number_float(double number, const std::string&) override { return Add(number); }
  bool string(std::string& text) override { return Add(std::move(text)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(size_t) override { return Open(false); }
  bool start_array(size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(std::string& key) override {
    open.back().key = std::move(key);
    return true;
  }
  bool parse_error(size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

 private:
  struct Container {
    bool isArray = false;
    Value::Map children;
    std::string key;
  };

  bool Open(bool isArray) {
    open.push_back({.isArray = isArray});
    return open.size() <= kMaxNesting;
  }

  bool Close() {
    Value node(std::move(open.back().children));
    open.pop_back();
    return Add(std::move(node));
  }

  bool Add(Value value) {
    if (open.empty()) {
      result = std::move(value);
      return true;
    }
    Container& parent = open.back();
    std::string key = parent.isArray ? std::to_string(parent.children.size()) : std::move(parent.key);
    parent.children.insert_or_assign(parent.children.end(), std::move(key), std::move(value));
    return true;
  }

  std::vector<Container> open;
};

void AppendText(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<int>(c));
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void Append(std::string& out, const Value& value) {
  if (value.IsMap()) {
    char separator = '{';
    for (const auto& [key, child] : value.Children()) {
      out += std::exchange(separator, ',');
      AppendText(out, key);
      out += ':';
      Append(out, child);
    }
    out += '}';
  } else if (value.IsString()) {
    AppendText(out, value.AsString());
  } else if (value.IsInt()) {
    out += std::to_string(value.AsInt());
  } else if (value.IsDouble()) {
    out += nlohmann::json(value.AsDouble()).dump();
  } else if (value.IsBool()) {
    out += value.AsBool() ? "true" : "false";
  } else {
    out += "null";
  }
}

}  // namespace

std::string Value::ToJson() const {
  std::string json;
  Append(json, *this);
  return json;
}

Value Value::FromJson(std::string_view json) {
  ValueBuilder builder;
  if (!nlohmann::json::sax_parse(json, &builder)) {
    throw Error(ErrorCode::InvalidArgument, "The text is not JSON, or is nested too deeply");
  }
  return std::move(builder.result);
}

}  // namespace zembrel::realtime
