// endless_writer DATA_DIR [URL]: counts up and logs a key in one write, again and again, until a test kills it.
// Prints each key once its write is queued.
#include <fmt/format.h>

#include "realtime/client/client.h"

int main(int argc, char** argv) {
  using namespace zembrel::realtime;
  constexpr int kMaxUnanswered = 8;

  Client client({.dataDir = argv[1], .serverUrl = argc > 2 ? argv[2] : ""});
  const DbRef record = client.Reference("users").Child(client.GetAuth().CurrentUser().value().uid);
  for (int unanswered = 0;; client.Poll()) {
    if (unanswered == kMaxUnanswered) continue;
    const std::string key = record.Push().Key();
    ++unanswered;
    record.UpdateChildren({{"count", Value::Increment(1)}, {"log/" + key, true}}, [&](Result<> result) {
      result.Get();
      --unanswered;
    });
    fmt::print("{}\n", key);
    std::fflush(stdout);
  }
}
