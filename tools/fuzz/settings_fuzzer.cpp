// Feeds an arbitrary settings file, as a damaged disk leaves it, to the settings that the device remembers. Faults: a
// crash or an exception out of the start; a file that is neither kept as it was nor set aside whole, while a member
// of it is not among the settings; a file whose other values go on but that is gone before they are saved; a value
// that the settings give otherwise than the file; and a value that does not come back the same after the settings
// have been saved and read again.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/json_depth.h"
#include "engine/host/data_folder.h"
#include "engine/host/stored_settings.h"
#include "fuzz/quiet.h"
#include "os/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace zembrel;
using Json = nlohmann::json;

void Check(bool holds) {
  if (!holds) std::abort();
}

const fs::path& Folder() {
  static const os::TempFolder folder;
  return folder.Path();
}

// What the settings should give for a member of the file, as they read it.
struct Expected {
  std::string key;
  Json value;
};

bool Same(const StoredSettings& settings, const Expected& expected) {
  const Json& value = expected.value;
  if (value.is_number_integer()) return Json(settings.GetInt(expected.key, -1)) == value;
  if (value.is_number_float()) return settings.GetFloat(expected.key, -1) == static_cast<float>(value.get<double>());
  return value.is_string() && settings.GetString(expected.key, "\x01") == value.get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  const std::string_view input(bytes, size);
  for (const auto& entry : fs::directory_iterator(Folder())) fs::remove_all(entry.path());
  std::ofstream(Folder() / "settings.json", std::ios::binary) << input;
  DataFolder folder(Folder());
  std::optional<StoredSettings> settings;
  settings.emplace(folder);
  // Whatever the settings do not take whole, the file is kept aside as it was.
  const bool setAside = folder.Exists("settings.json.bad");
  Check(folder.Read(setAside ? "settings.json.bad" : "settings.json") == input);
  std::vector<Expected> members;
  const Json json = NestsTooDeeply(input) ? Json() : Json::parse(input, nullptr, false);
  if (json.is_object()) {
    for (const auto& [key, value] : json.items()) {
      if (settings->HasKey(key)) {
        members.push_back({key, value});
      } else {
        Check(setAside);
      }
    }
    Check(folder.Read("settings.json") == input);
  } else {
    Check(setAside);
  }
  for (const Expected& member : members) Check(Same(*settings, member));
  settings->SetInt("fuzzer", 1);
  settings->Save();
  folder.WaitUntilIdle();
  settings.emplace(folder);
  Check(settings->GetInt("fuzzer") == 1);
  for (const Expected& member : members) Check(Same(*settings, member));
  return 0;
}
