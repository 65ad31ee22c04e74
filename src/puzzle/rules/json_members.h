#pragma once

#include <nlohmann/json.hpp>

// For source files only: this brings in the whole JSON library.
namespace zembrel::puzzle {

// Reads a member into `value`, which stays as it is when the member is missing or null.
template <typename T>
void ReadMember(const nlohmann::ordered_json& object, const char* name, T& value) {
  const auto member = object.find(name);
  if (member != object.end() && !member->is_null()) member->get_to(value);
}

}  // namespace zembrel::puzzle
