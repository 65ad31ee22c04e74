/*
 * Does the part of configuration loading that does not depend on the record's type. A text is
 * fetched from the override or the shipped data, parsed, and passed to a callback that copies
 * single members into fields. Unusable JSON is answered with false, while excessive depth and
 * unfit numbers throw, so a caller has to handle both.
 */
#include "frame/my_config.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"

#include "frame/data_tables.h"
#include "frame/my_log.h"

namespace zembrel::frame {

bool ReadConfigText(const std::string& text, const std::function<void(const Json&)>& read) {
  // Depth is measured on the raw text, before a parsed tree of that depth can be built.
  if (NestsTooDeeply(text)) throw InvalidArgument(fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
  // The last argument turns parse exceptions off; malformed text comes back as a discarded value.
  const Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  read(parsed);
  return true;
}

template <class F>
void ReadConfigMember(const Json& json, const char* name, F& field) {
  const auto member = json.find(name);
  if (member == json.end() || member->is_null()) return;
  // `bool` counts as arithmetic in C++, so it is excluded by hand. For numbers the error is
  // rethrown with the member's name in front, as the check itself is not given it.
  if constexpr (std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) {
    try {
      field = CheckedAs<F>(*member);
    } catch (const InvalidArgument& error) {
      throw InvalidArgument(fmt::format("\"{}\": {}", name, error.what()));
    }
  } else {
    member->get_to(field);
  }
}

// The template's body is visible only here, so a record with another field type needs a line of
// its own or it will not link.
template void ReadConfigMember(const Json&, const char*, bool&);
template void ReadConfigMember(const Json&, const char*, int&);
template void ReadConfigMember(const Json&, const char*, std::int64_t&);
template void ReadConfigMember(const Json&, const char*, float&);
template void ReadConfigMember(const Json&, const char*, std::string&);

std::string SimpleTypeName(const std::string& fullName) {
  const std::size_t colons = fullName.rfind("::");
  return colons == std::string::npos ? fullName : fullName.substr(colons + 2);
}

void LogConfigLoaded(const std::string& name, bool fromText) {
  MyLog::Info((fromText ? "成功加载了配置：" : "自动生成了配置：") + name);
}

std::optional<std::string> ConfigOverrideText(const std::string& name) {
  return DataUtils::ReadOverride("TextData/Configs/" + name + ".json");
}

std::optional<std::string> ConfigShippedText(const std::string& name) {
  std::optional<std::string> text = DataUtils::ShippedText("TextData", name);
  if (!text) WarnConfigFailure("The configuration \"" + name + "\" ships nowhere; its defaults serve");
  return text;
}

void WarnConfigFailure(const std::string& message) { MyLog::Warn(message); }

}  // namespace zembrel::frame
