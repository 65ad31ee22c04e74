#include "engine/host/stored_settings.h"

#include <fmt/ranges.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/host/data_folder.h"

namespace zembrel {
namespace {

constexpr const char* kFileName = "settings.json";

}  // namespace

StoredSettings::StoredSettings(DataFolder& folder) : folder(folder) { Load(); }

StoredSettings::~StoredSettings() {
  if (changed) Write();
}

void StoredSettings::Load() {
  const std::optional<std::string> text = folder.ReadOrSetAside(kFileName, "starting with default settings");
  if (!text) {
    return;
  }
  const auto json = NestsTooDeeply(*text) ? nlohmann::json() : nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    LogError("{} is damaged; kept as {}, starting with default settings", kFileName, folder.SetAside(kFileName));
    return;
  }
  // A member that no setting can hold, such as a number out of range, would be changed or dropped by the next save: a
  // copy of the file is kept aside as it was, and the rest of its values go on. The file itself stays until the save
  // replaces it whole, so the game stopping at any moment leaves the old file or the new one.
  std::vector<std::string> unheld;
  for (const auto& [key, value] : json.items()) {
    if (value.is_number_integer() && value >= std::numeric_limits<int>::min() &&
        value <= std::numeric_limits<int>::max()) {
      values[key] = value.get<int>();
    } else if (value.is_number_float() && std::abs(value.get<double>()) <= std::numeric_limits<float>::max()) {
      values[key] = value.get<float>();
    } else if (value.is_string()) {
      values[key] = value.get<std::string>();
    } else {
      unheld.push_back(key);
    }
  }
  if (!unheld.empty()) {
    LogError("{} holds values that no setting can hold ({}); kept as {}, going on with the others", kFileName,
             fmt::join(unheld, ", "), folder.KeepCopy(kFileName));
    changed = true;
  }
}

void StoredSettings::Set(const std::string& key, Value value) {
  const auto [place, added] = values.try_emplace(key);
  changed = changed || added || place->second != value;
  place->second = std::move(value);
}

void StoredSettings::DeleteKey(const std::string& key) { changed = values.erase(key) > 0 || changed; }

void StoredSettings::DeleteAll() {
  values.clear();
  changed = true;
}

void StoredSettings::Save() {
  if (changed) Write();
}

void StoredSettings::Write() {
  changed = false;
  auto json = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    std::visit([&](const auto& held) { json[key] = held; }, value);
  }
  folder.WriteUntilTaken(
      kFileName, json.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace),
      [failing = saveFailing](const std::optional<std::string>& failure) { failing->Set(failure.has_value()); });
}

}  // namespace zembrel
