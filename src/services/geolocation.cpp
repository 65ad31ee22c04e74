/*
 * Finds out where a device is and offers the answer as named text fields. GetAsync has AskService
 * fetch a JSON reply, which GeolocationInfo parses into a map that its getters read.
 * WebIpGeolocation gets the reply from a web address, or from the realtime service when no address
 * is set.
 */
#include "services/geolocation.h"

#include <nlohmann/json.hpp>

#include "engine/host/device.h"
#include "engine/host/web.h"
#include "engine/scene/scene.h"
#include "platform/database.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(WebIpGeolocation);

GeolocationInfo::GeolocationInfo(std::string reply) : originStr(std::move(reply)) {
  // The last argument makes malformed text give a discarded value instead of throwing; that is no
  // object either, so one check covers both cases.
  const auto json = nlohmann::ordered_json::parse(originStr, nullptr, false);
  if (!json.is_object()) throw Error("The geolocation service's reply is not a JSON object");
  for (const auto& [name, value] : json.items()) {
    // From {"city":"Oslo","lat":59.9} only "city" is kept. A number or null reads as empty later,
    // like a missing member.
    if (value.is_string()) members[name] = value;
  }
}

std::string GeolocationInfo::Member(const std::string& name) const {
  const auto member = members.find(name);
  return member == members.end() ? "" : member->second;
}

Task<std::shared_ptr<const IGeolocation>> BaseIpGeolocation::GetAsync(std::string ipAddress, CancellationToken token) {
  co_return std::make_shared<GeolocationInfo>(co_await AskService(std::move(ipAddress), std::move(token)));
}

void WebIpGeolocation::Describe(Fields<WebIpGeolocation>& f) {
  f.Add(FIELD(key));
  f.Add(FIELD(baseUrl));
  f.Add(FIELD(timeout));
}

WebRequest WebIpGeolocation::CreateWebRequest(const std::string& ipAddress) const {
  // Nothing is put between `baseUrl` and the address, so `baseUrl` must bring its own closing
  // separator. An empty address leaves the query right behind it.
  return {.url = baseUrl + ipAddress + "?key=" + key, .timeoutSeconds = static_cast<float>(timeout)};
}

Task<std::string> WebIpGeolocation::AskService(std::string ipAddress, CancellationToken token) {
  const Device& device = Shared<Device>();
  // This way asks by the device's time zone and locale; `ipAddress` plays no part in it.
  if (baseUrl.empty()) {
    const auto lookup = platform::ToTask<std::string>(
        [&](auto done) { platform::RealtimeClient().LookUpRegion(device.TimeZone(), device.Locale(), done); });
    co_return co_await WithCancellation(Timeout(lookup, static_cast<float>(timeout)), token);
  }
  // Fails at once when there is no network, instead of waiting for the request to time out.
  if (device.Reachability() == NetworkReachability::NotReachable) throw Offline("NetworkReachability.NotReachable");
  // The errors of `Web` name the address without its query, which keeps the key out of the log.
  co_return (co_await Shared<Web>().Send(CreateWebRequest(ipAddress), token)).body;
}

}  // namespace zembrel::services
