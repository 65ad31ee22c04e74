#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "engine/async/task.h"
#include "engine/host/web_request.h"

namespace zembrel {

// The server answered with a status of 400 or above.
struct HttpError : Error {
  HttpError(int status, const std::string& message) : Error(message), status(status) {}
  int status;
};

// Web requests: `Shared<Web>()`. A virtual clock stands still while a real server answers.
class Web {
 public:
  using Handler = std::function<Task<WebResponse>(WebRequest)>;

  // Fails with `Offline`, `TimedOut`, `HttpError`, or `Cancelled` when the token aborts it. An address that is neither
  // http, https nor served is an `InvalidArgument`.
  Task<WebResponse> Send(WebRequest request, CancellationToken token = {});

  // Answers every address that starts with `prefix` inside the game, with no network. The longest prefix wins.
  void Serve(const std::string& prefix, Handler handler) { handlers[prefix] = std::move(handler); }
  // Whether an address is answered inside the game.
  bool Serves(const std::string& url) const {
    return std::ranges::any_of(handlers, [&url](const auto& handler) { return url.starts_with(handler.first); });
  }

 private:
  Task<WebResponse> Dispatch(const WebRequest& request, const CancellationToken& token) const;

  std::map<std::string, Handler, std::greater<>> handlers;
};

}  // namespace zembrel
