#include "support/journey/census.h"

#include "engine/async/tween.h"
#include "engine/scene/world.h"
#include "platform/database.h"
#include "realtime/service/service.h"

namespace zembrel::test {

Census Census::Take() {
  realtime::Client& client = platform::RealtimeClient();
  Census census;
  census.counts = {{"objects", World::Current().ObjectCount()},
                   {"tasks", LiveTaskCount()},
                   {"callbacks", CallbackList::LiveCount()},
                   {"tweens", ActiveTweenCount()},
                   {"listeners in the client", client.ListenerCount()}};
  if (const auto service = client.EmbeddedService())
    census.counts["listeners in the service"] = service->ListenerCount();
  World::Current().Root().Search(Inactive::Include, [&](const Object& object) {
    ++census.counts["/" + object.Path()];
    return false;
  });
  return census;
}

testing::AssertionResult Census::Equals(const Census& expected, int slack) const {
  std::map<std::string, int> growth = counts;
  for (const auto& [what, count] : expected.counts) growth[what] -= count;
  std::erase_if(growth, [&](const auto& entry) { return std::abs(entry.second) <= slack; });
  if (growth.empty()) return testing::AssertionSuccess();

  testing::AssertionResult failure = testing::AssertionFailure();
  for (const auto& [what, more] : growth) {
    // An object's descendants come and go with it.
    const bool followsParent = what.starts_with('/') && growth.contains(what.substr(0, what.rfind('/')));
    if (!followsParent) failure << fmt::format("\n{:+} {}", more, what);
  }
  return failure;
}

}  // namespace zembrel::test
