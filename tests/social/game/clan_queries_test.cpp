#include "social/game/clan_queries.h"

#include "engine/host/web.h"
#include "services/geolocation.h"
#include "support/engine/engine_test.h"

namespace zembrel::social {
namespace {

using CountryCode = test::EngineTest;

// The clan's country comes from where the service places this device's own address, and a failed lookup fails it.
TEST_F(CountryCode, IsTheGeolocationOfTheDevicesOwnAddress) {
  Provide(Build(R"(<WebIpGeolocation baseUrl="https://geo.test/" key="k"/>)")->Get<services::WebIpGeolocation>());
  WebResponse reply{.body = R"({"countryCode": "BR", "region": "SP", "city": "Campinas"})"};
  std::vector<std::string> asked;
  Shared<Web>().Serve("https://geo.test/", [&](WebRequest request) {
    asked.push_back(request.url);
    return FromResult(reply);
  });
  EXPECT_EQ(Await(GetCountryCode()), "BR");
  EXPECT_THAT(asked, testing::ElementsAre("https://geo.test/?key=k"));

  reply.status = 503;
  EXPECT_THROW(Await(GetCountryCode()), HttpError);
}

}  // namespace
}  // namespace zembrel::social
