#pragma once

#include <memory>
#include <string>

#include "engine/host/web_request.h"
#include "engine/scene/component.h"

namespace zembrel::services {

// Where a device is. What the service did not say is empty.
class IGeolocation {
 public:
  virtual ~IGeolocation() = default;

  virtual std::string Continent() const = 0;
  virtual std::string ContinentCode() const = 0;
  virtual std::string Country() const = 0;
  virtual std::string CountryCode() const = 0;
  virtual std::string Region() const = 0;
  virtual std::string RegionName() const = 0;
  virtual std::string City() const = 0;
  virtual std::string Currency() const = 0;
};

class GeolocationInfo final : public IGeolocation {
 public:
  // Throws an `Error` unless the reply is a JSON object.
  explicit GeolocationInfo(std::string reply);

  std::string Continent() const override { return Member("continent"); }
  std::string ContinentCode() const override { return Member("continentCode"); }
  std::string Country() const override { return Member("country"); }
  std::string CountryCode() const override { return Member("countryCode"); }
  std::string Region() const override { return Member("region"); }
  std::string RegionName() const override { return Member("regionName"); }
  std::string City() const override { return Member("city"); }
  std::string Currency() const override { return Member("currency"); }
  // The whole reply.
  const std::string& ToString() const { return originStr; }

 private:
  std::string Member(const std::string& name) const;

  std::string originStr;
  std::map<std::string, std::string> members;
};

class BaseIpGeolocation : public Component {
 public:
  // An empty address means this device's. Fails as the request does; there is no retry and no cache.
  Task<std::shared_ptr<const IGeolocation>> GetAsync(std::string ipAddress = {}, CancellationToken token = {});

 protected:
  // The JSON reply.
  virtual Task<std::string> AskService(std::string ipAddress, CancellationToken token) = 0;
};

// Asks the web service at `baseUrl`, or without one the realtime service, which needs no internet.
class WebIpGeolocation : public BaseIpGeolocation {
 public:
  static void Describe(Fields<WebIpGeolocation>& f);

  WebRequest CreateWebRequest(const std::string& ipAddress) const;

 private:
  Task<std::string> AskService(std::string ipAddress, CancellationToken token) override;

  std::string key;
  std::string baseUrl;
  int timeout = 10;
};

}  // namespace zembrel::services
