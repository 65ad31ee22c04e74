/*
 * Checks that a place comes from a web service's canned reply or, with no service set, from the
 * time zone, which works offline.
 */
#include "services/geolocation.h"

#include "engine/host/desktop.h"
#include "engine/host/web.h"
#include "support/engine/engine_test.h"

namespace zembrel::services {
namespace {

using Geolocation = test::EngineTest;

TEST_F(Geolocation, AsksAWebServiceAndKeepsItsKeyOutOfErrors) {
  const auto service =
      Build(R"(<WebIpGeolocation baseUrl="https://geo.test/" key="s3cret"/>)")->Get<WebIpGeolocation>();
  // The region is a number, not text, and reads as empty, hence the two slashes together in
  // "DE//Berlin".
  WebResponse reply{.body = R"({"countryCode": "DE", "city": "Berlin", "region": 7})"};
  // The lambda holds the reply by reference, so the status of 500 set below changes what the
  // second request gets.
  Shared<Web>().Serve("https://geo.test/?key=s3cret", [&](WebRequest) { return FromResult(reply); });
  const auto place = Await(service->GetAsync());
  EXPECT_EQ(place->CountryCode() + "/" + place->Region() + "/" + place->City(), "DE//Berlin");

  reply.status = 500;
  EXPECT_THAT([&] { Await(service->GetAsync()); },
              testing::ThrowsMessage<HttpError>(testing::Not(testing::HasSubstr("s3cret"))));
  Shared<VirtualDesktop>().reachability = NetworkReachability::NotReachable;
  EXPECT_THROW(Await(service->GetAsync()), Offline);
}

TEST_F(Geolocation, NeedsNoInternetByDefault) {
  const test::ScopedEnvironment zone("TZ", "Europe/Berlin");
  Shared<VirtualDesktop>().reachability = NetworkReachability::NotReachable;
  EXPECT_EQ(Await(Build("<WebIpGeolocation/>")->Get<WebIpGeolocation>()->GetAsync())->CountryCode(), "DE");
}

}  // namespace
}  // namespace zembrel::services
