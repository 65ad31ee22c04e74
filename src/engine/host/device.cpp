/*
 * Answers questions about the player's machine by tidying what the desktop and the system report,
 * and keeps one random id per data folder. Language is cut from Locale, which is cut from the
 * desktop's raw string, so the en_US fallback reaches both. The id comes from the folder on first
 * use and from memory afterwards. A link reaches the desktop only once IsWebAddress accepts it.
 */
#include "engine/host/device.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/unicode.h"
#include "engine/host/data_folder.h"

namespace zembrel {
namespace {

constexpr const char* kIdFile = "device-id";
constexpr std::size_t kIdLength = 32;

std::string NewId() {
  // The unsigned cast and the padding make each half exactly 16 hex digits, so the id has the 32
  // that IsId demands; a shorter one would be replaced at the next start.
  return fmt::format("{:016x}{:016x}", static_cast<std::uint64_t>(SeedFromEntropy()),
                     static_cast<std::uint64_t>(SeedFromEntropy()));
}

bool IsId(const std::string& text) {
  return text.size() == kIdLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

Device::Device(Desktop& desktop, DataFolder& folder) : desktop(desktop), folder(folder) {}

std::string Device::Locale() const {
  const std::string full = desktop.Locale();
  const std::string locale = full.substr(0, full.find_first_of(".@"));
  return locale.empty() || locale == "C" || locale == "POSIX" ? "en_US" : locale;
}

std::string Device::Language() const {
  const std::string locale = Locale();
  return locale.substr(0, locale.find_first_of("_-"));
}

std::string Device::TimeZone() const {
  const char* variable = std::getenv("TZ");
  std::error_code ignored;
  const std::string setting =
      variable != nullptr ? variable : std::filesystem::read_symlink("/etc/localtime", ignored).string();
  // "/usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin". TZ may also hold ":Europe/Berlin",
  // whose colon is dropped below.
  const std::string name = Split(setting, "zoneinfo/").back();
  return name.empty() ? "UTC" : name.substr(name.starts_with(':') ? 1 : 0);
}

const std::string& Device::UniqueId() {
  if (uniqueId.empty()) {
    uniqueId = Trim(folder.ReadOrSetAside(kIdFile, "and this device takes a new id").value_or(""));
  }
  // A missing file leaves the text empty, which fails this check just as a damaged id does.
  if (!IsId(uniqueId)) {
    uniqueId = NewId();
    folder.Write(kIdFile, uniqueId);
  }
  return uniqueId;
}

bool Device::OpenUrl(const std::string& url) {
  if (!IsWebAddress(url)) {
    LogError("not opening \"{}\": only http and https links can be opened", url);
    return false;
  }
  try {
    desktop.OpenInBrowser(url);
    return true;
  } catch (const std::exception& error) {
    LogError("cannot open {}: {}", url, error.what());
    return false;
  }
}

bool IsWebAddress(const std::string& url) {
  const std::string lower = ToLower(url);
  const auto hasScheme = [&](std::string_view scheme) { return lower.starts_with(scheme) && lower != scheme; };
  const auto breaksAddress = [](char32_t character) { return IsWhiteSpace(character) || IsControl(character); };
  return (hasScheme("http://") || hasScheme("https://")) && std::ranges::none_of(ToUtf32(url), breaksAddress);
}

}  // namespace zembrel
