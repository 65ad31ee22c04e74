/*
 * Loads the addresses when the object is built, and picks the store's address at compile time.
 */
#include "screens/links.h"

#include "engine/host/settings_file.h"

namespace zembrel::screens {

Links::Links() {
  const SettingsFile file = SettingsFile::Load("links");
  website = file.String("website");
  androidURL = file.String("androidURL");
  iOSURL = file.String("iOSURL");
}

std::string Links::Page(const std::string& file) const {
  if (website.empty()) return {};
  // Exactly one slash is put between them if needed: "site" and "site/" both give "site/help" for
  // the file "help".
  return website.ends_with('/') ? website + file : website + "/" + file;
}

const std::string& Links::Store() const {
#ifdef __ANDROID__
  return androidURL;
#else
  return iOSURL;
#endif
}

}  // namespace zembrel::screens
