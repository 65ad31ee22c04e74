/*
 * Hands an address to the device and falls back to a toast; an empty address is caught first, so
 * the device is not asked to open it.
 */
#include "social/ui/core/open_link.h"

#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "engine/scene/object.h"
#include "services/localization/localization.h"
#include "social/ui/core/container.h"

namespace zembrel::social {

void OpenLink(const std::string& url, Ref<Object> toastParent) {
  if (url.empty() || !Shared<Device>().OpenUrl(url)) {
    Prompt().ShowMsg(services::Tr("linkUnavailable"), BaseGlobalPrompt::kToastSeconds, std::move(toastParent));
  }
}

}  // namespace zembrel::social
