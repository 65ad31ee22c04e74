#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/json_numbers.h"
#include "puzzle/rules/records_json.h"

// For source files only: this brings in the whole JSON library.
namespace zembrel::shell {

// Reads the members of a saved JSON object one by one. A value stays as it is when its member is missing, null or
// unusable; the names of the unusable ones are collected. A member of the wrong type is unusable, and so is one that
// holds a number past its range, which the JSON library would wrap round.
class MemberReader {
 public:
  explicit MemberReader(const nlohmann::ordered_json& object) : object(object) {}

  template <class T>
  void operator()(const char* name, T& value) {
    const auto member = object.find(name);
    if (member == object.end() || member->is_null()) return;
    try {
      // Only the stamps and the total score are 64-bit; every other number, in a list or a game record too, is an int
      // or a small float.
      if constexpr (std::is_same_v<T, std::int64_t>) {
        RejectHugeFloats(*member);
      } else {
        RejectNumbersOutsideInt(*member);
      }
      T read{};
      Convert(*member, read);
      value = std::move(read);
    } catch (const std::exception&) {
      unusable.emplace_back(name);
    }
  }

  const std::vector<std::string>& Unusable() const { return unusable; }

 private:
  using Json = nlohmann::ordered_json;

  template <class T>
  static void Convert(const Json& json, T& value) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      // The library holds a whole number of 2^63 or more unsigned, which a signed read would wrap round below zero.
      const bool fits = json.is_number_unsigned()
                            ? std::in_range<T>(json.get<std::uint64_t>())
                            : json.is_number_integer() && std::in_range<T>(json.get<std::int64_t>());
      if (!fits) throw std::range_error("number");
    }
    json.get_to(value);
  }

  template <class T>
  static void Convert(const Json& json, std::optional<T>& record) {
    if (!json.is_object()) throw std::invalid_argument("record");
    json.get_to(record.emplace());
  }

  static void Convert(const Json& json, std::map<int, std::vector<bool>>& days) {
    for (const auto& [day, flags] : json.get_ref<const Json::object_t&>()) flags.get_to(days[std::stoi(day)]);
  }

  const Json& object;
  std::vector<std::string> unusable;
};

}  // namespace zembrel::shell
