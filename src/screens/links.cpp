#include "screens/links.h"

#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "engine/host/settings_file.h"
#include "services/localization/localization.h"
#include "social/ui/core/container.h"

namespace zembrel::screens {

Links::Links() {
  const SettingsFile file = SettingsFile::Load("links");
  website = file.String("website");
  androidURL = file.String("androidURL");
  iOSURL = file.String("iOSURL");
}

std::string Links::Page(const std::string& file) const {
  if (website.empty()) return {};
  return website.ends_with('/') ? website + file : website + "/" + file;
}

const std::string& Links::Store() const {
#ifdef __ANDROID__
  return androidURL;
#else
  return iOSURL;
#endif
}

void OpenLink(const std::string& url) {
  if (url.empty() || !Shared<Device>().OpenUrl(url)) social::Prompt().ShowMsg(services::Tr("linkUnavailable"));
}

}  // namespace zembrel::screens
