#include "realtime/client/remote_config.h"

#include <charconv>

#include "realtime/client/local_state.h"
#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

const std::string kActiveKey = "switches";

std::optional<int64_t> WholeNumber(std::string_view text) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

}  // namespace

RemoteConfig::RemoteConfig(LocalState& state, Fetcher fetcher, std::function<int64_t()> now)
    : state(state), fetcher(std::move(fetcher)), now(std::move(now)), active(state.Load(kActiveKey)[""]) {}

void RemoteConfig::Fetch(Callback<> done) {
  fetcher([this, done = std::move(done)](const Result<Value>& reply) {
    status = reply.Ok() ? FetchStatus::Success : FetchStatus::Failure;
    if (reply.Ok()) {
      fetched = reply.Get();
      fetchTime = now();
    }
    if (done) done(reply.Ok() ? Result<>() : reply.Failure());
  });
}

bool RemoteConfig::Activate() {
  if (!fetched) return false;
  active = *std::exchange(fetched, std::nullopt);
  try {
    state.Save({{kActiveKey, active}});
  } catch (const Error& error) {
    Warn("The remote configuration holds for this run only: {}", error.what());
  }
  return true;
}

std::string RemoteConfig::GetString(const std::string& key) const {
  if (const Value& value = active[key]; !value.IsNull()) return value.IsString() ? value.AsString() : value.ToJson();
  const auto fallback = defaults.find(key);
  return fallback == defaults.end() ? std::string() : fallback->second;
}

int64_t RemoteConfig::GetLong(const std::string& key) const {
  if (const auto number = WholeNumber(GetString(key))) return *number;
  const auto fallback = defaults.find(key);
  return fallback == defaults.end() ? 0 : WholeNumber(fallback->second).value_or(0);
}

}  // namespace zembrel::realtime
