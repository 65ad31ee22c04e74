/*
 * Sends a web request and returns its answer, from a handler inside the game when a prefix matches
 * and over the network otherwise. `Send` guards the body callback, awaits the task that `Dispatch`
 * picks, and turns a status of 400 or above into an `HttpError`. A network transfer moves on by
 * being polled, once a frame or every millisecond or so while the clock is virtual.
 */
#include "engine/host/web.h"

#include <thread>
#include <utility>

#include "engine/async/wait.h"
#include "engine/core/finally.h"
#include "engine/core/unicode.h"
#include "engine/host/application.h"
#include "engine/host/device.h"
#include "engine/host/http_transfer.h"

namespace zembrel {
namespace {

constexpr int kFirstErrorStatus = 400;

Task<WebResponse> SendOverNetwork(WebRequest request, CancellationToken token) {
  HttpTransfer transfer(request);
  for (bool over = false; !over;) {
    co_await NextFrame(token);
    over = transfer.Poll();
    // Looping here instead of awaiting another frame is what keeps a virtual clock still until the
    // transfer is over.
    while (!over && IsClockVirtual()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      over = transfer.Poll();
    }
    transfer.ReportProgress();
  }
  co_return transfer.TakeResponse();
}

}  // namespace

std::optional<std::string> WebResponse::Header(const std::string& name) const {
  const auto found =
      std::ranges::find_if(headers, [&](const auto& pair) { return EqualsIgnoreCase(pair.first, name); });
  return found == headers.end() ? std::nullopt : std::optional(found->second);
}

Task<WebResponse> Web::Send(WebRequest request, CancellationToken token) {
  token.ThrowIfCancelled();
  // A handler whose wait was given up on, on a time-out or a cancellation, runs on: it hears `Cancelled` at its next
  // piece, and nothing more reaches the caller.
  const auto isOver = std::make_shared<bool>(false);
  const Finally over([isOver] { *isOver = true; });
  // An unset callback must stay unset: a wrapper around it would pass the test after the answer
  // and empty the body.
  if (request.onBody) {
    request.onBody = [isOver, onBody = std::move(request.onBody)](int status, std::string_view piece) {
      if (*isOver) throw Cancelled();
      onBody(status, piece);
    };
  }
  WebResponse response = co_await Dispatch(request, token);
  // A handler in the game may answer whole.
  if (request.onBody && !response.body.empty()) request.onBody(response.status, std::exchange(response.body, {}));
  // By now `onBody` has had the body, so a caller that streams sees the pieces of an error page
  // before this throws.
  if (response.status >= kFirstErrorStatus) {
    throw HttpError(response.status, fmt::format("{}: HTTP status {}", WithoutQuery(request.url), response.status));
  }
  co_return response;
}

Task<WebResponse> Web::Dispatch(const WebRequest& request, const CancellationToken& token) const {
  // The map sorts its keys in descending order, so `data/maps` comes before `data/` and the first
  // match is the longest.
  for (const auto& [prefix, handler] : handlers) {
    if (request.url.starts_with(prefix)) {
      const Task<WebResponse> answer = WithCancellation(handler(request), token);
      return request.timeoutSeconds > 0 ? Timeout(answer, request.timeoutSeconds) : answer;
    }
  }
  if (!IsWebAddress(request.url)) {
    throw InvalidArgument(fmt::format("\"{}\" is not an http or https address", WithoutQuery(request.url)));
  }
  return SendOverNetwork(request, token);
}

}  // namespace zembrel
