/*
 * Bridges the realtime client's callbacks to the engine's tasks, observables and subscriptions.
 * One shared connection owns the client and polls it in the scheduler's input phase, and the
 * reads, writes and listeners here go through that client's queries and references. Failures of
 * one-off operations are turned into engine exceptions, while a refused listener is only logged.
 * With no server address set, the connection also registers a web handler that answers content
 * requests by reading files through the same client.
 */
#include "platform/database.h"

#include <fmt/ranges.h>

#include "engine/async/observable_ops.h"
#include "engine/async/scheduler.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/launch_options.h"
#include "engine/host/web.h"
#include "realtime/service/content.h"

namespace zembrel::platform {
namespace {

using realtime::DbQuery;
using realtime::Snapshot;

// The member pointer picks which event to listen for, so each method passed here must have the
// signature of OnValue. The query is kept by value because the lambda runs at subscription, after
// this call has returned.
Observable<Snapshot> Observe(DbQuery query, decltype(&DbQuery::OnValue) listen) {
  return Observable<Snapshot>([query = std::move(query), listen](Observable<Snapshot>::Observer observer) {
    auto deliver = [observer = std::move(observer)](const Snapshot& node) { RunGuarded([&] { observer(node); }); };
    // The observer is not told of a refusal, so a subscriber cannot tell it from a value that has
    // yet to arrive.
    auto drop = [id = query.GetQuery().Id()](const realtime::Error& error) {
      LogDebug("Cannot listen to {}: {}", id, error.what());
    };
    return ToSubscription((query.*listen)(std::move(deliver), std::move(drop)));
  });
}

}  // namespace

std::string ContentUrlOf(const std::string& serverUrl) {
  std::string url = serverUrl;
  if (url.starts_with("ws")) url.replace(0, 2, "http");
  while (url.ends_with('/')) url.pop_back();
  return url + std::string(realtime::kContentHttpPath);
}

// Nothing is put between the two parts, so `contentUrl` must already end in a slash.
std::string ContentFileUrl(const std::string& contentUrl, const std::string& name) {
  return contentUrl + realtime::EscapeContentName(name);
}

Task<WebResponse> AnswerEmbeddedContent(WebRequest request) {
  using Piece = realtime::Client::FilePiece;
  // The query is cut off before the name is unescaped, so a question mark escaped within the name
  // stays part of it.
  const std::string url = request.url.substr(0, request.url.find('?'));
  const std::string name = realtime::UnescapeContentName(url.substr(std::string_view(kEmbeddedContentUrl).size()));
  const bool head = request.method == WebRequest::Method::Head;
  const auto range = request.headers.find("Range");
  const std::string asked = range == request.headers.end() ? "" : range->second;
  const auto read = [&name](std::uint64_t offset, std::uint64_t length) {
    return ToTask<Piece>([&](auto done) { RealtimeClient().ReadFilePiece(name, offset, length, done); });
  };
  realtime::ContentReply reply;
  std::string body;
  try {
    // The folder itself is there while the service answers.
    if (name.empty()) {
      // An empty name asks about the folder itself. The time is thrown away: the call matters only
      // because it fails when the service does not answer.
      co_await ToTask<std::int64_t>([](auto done) { RealtimeClient().FetchServerTime(done); });
      reply = realtime::AnswerContentRequest(asked, 0);
    } else {
      // A read of no bytes still reports the file's full size, which the range has to be judged
      // against.
      const std::uint64_t size = (co_await read(0, 0)).size;
      reply = realtime::AnswerContentRequest(asked, static_cast<std::int64_t>(size));
      const bool hasBody = !head && reply.status != 416;
      const auto first = static_cast<std::uint64_t>(reply.offset);
      // Without a body the end equals the start, so the loop is skipped. For 300 bytes from offset
      // 200 the end is 500; if the first piece brings 100 bytes, the next read asks for 200 from
      // offset 300.
      const std::uint64_t end = hasBody ? first + static_cast<std::uint64_t>(reply.contentLength) : first;
      for (std::uint64_t at = first; at < end;) {
        const Piece piece = co_await read(at, end - at);
        // A different size means the file was replaced between reads, and going on would join
        // parts of two versions.
        if (piece.size != size) throw Error(fmt::format("{} changed while it was being read", name));
        // An empty piece would leave `at` where it is and the loop would never end.
        if (piece.data.empty()) throw Error(fmt::format("{} broke off at {} of {} bytes", name, at, size));
        at += piece.data.size();
        if (request.onBody) {
          request.onBody(reply.status, piece.data);
        } else {
          body += piece.data;
        }
        // Progress counts from the start of the requested range, not of the file.
        if (request.onProgress) request.onProgress(static_cast<std::int64_t>(at - first), reply.contentLength);
      }
    }
  } catch (const ServiceError& error) {
    // Only a missing file or an unacceptable name becomes a 404; other failures reach the caller
    // as exceptions.
    if (error.Code() != realtime::ErrorCode::NotFound && error.Code() != realtime::ErrorCode::InvalidArgument) throw;
    co_return WebResponse{.status = 404};
  }
  WebResponse response{.status = reply.status, .body = std::move(body)};
  // Set from the reply rather than the body, which is empty for a HEAD request and when `onBody`
  // took the pieces.
  response.headers["Content-Length"] = std::to_string(reply.contentLength);
  response.headers["Accept-Ranges"] = "bytes";
  if (!reply.contentRange.empty()) response.headers["Content-Range"] = reply.contentRange;
  co_return response;
}

realtime::ClientOptions Connection::DefaultOptions() {
  const LaunchOptions& launch = Shared<LaunchOptions>();
  const Clock& clock = Time::GetClock();
  realtime::ClientOptions options;
  options.dataDir = Shared<DataFolder>().PathOf("realtime");
  options.serverUrl = launch.server;
  // The clock is held by reference, so it must outlive every client made with these options.
  options.now = [&clock] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
  };
  options.lockstep = dynamic_cast<const VirtualClock*>(&clock) != nullptr;
  options.contentDir = AssetFolder() / "bundles";
  options.demo = launch.demo;
  options.developer = launch.dev;
  return options;
}

namespace {

std::vector<UnheardRefusalHandler>& UnheardRefusalHandlers() {
  static std::vector<UnheardRefusalHandler> handlers;
  return handlers;
}

}  // namespace

void OnUnheardRefusal(UnheardRefusalHandler hear) { UnheardRefusalHandlers().push_back(std::move(hear)); }

// `polling` is declared after `client` and so is destroyed first, which ends the polling before
// the client goes. Both callbacks hold `this`, so the connection must stay at one address.
Connection::Connection(realtime::ClientOptions options)
    : client(options), polling(Scheduler::Current().On(Phase::Input, [this] { client.Poll(); })) {
  if (options.serverUrl.empty()) Shared<Web>().Serve(kEmbeddedContentUrl, AnswerEmbeddedContent);
  client.OnUnheardRefusal([this](const realtime::Changes& changes, const realtime::Error& error) {
    // The list is read at each refusal, not copied when the connection is made.
    for (const UnheardRefusalHandler& hear : UnheardRefusalHandlers()) hear(client, changes, error);
  });
}

realtime::Client& RealtimeClient() { return Shared<Connection>().GetClient(); }

// The base is built first, so the message is formatted before `data` is moved from. It lists only
// the new entries, as the cause's text already holds its own.
ServiceError::ServiceError(const ServiceError& cause, Data data)
    : Error(fmt::format("{} {}", cause.what(), data)), code(cause.code), data(std::move(data)) {
  // Inserting skips keys that are present, so where both have a key the new value wins.
  this->data.insert(cause.data.begin(), cause.data.end());
}

// Rethrowing is how the type behind the pointer is found. A null pointer, or an exception that is
// not a ServiceError, gives false.
bool HasErrorCode(const std::exception_ptr& error, realtime::ErrorCode code) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ServiceError& failure) {
    return failure.Code() == code;
  } catch (...) {
  }
  return false;
}

std::exception_ptr ToEngineError(const realtime::Error& error) {
  if (error.Code() == realtime::ErrorCode::Offline) return std::make_exception_ptr(Offline(error.what()));
  return std::make_exception_ptr(ServiceError(error.Code(), error.what()));
}

// Capturing by reference works here and in the writes below because ToTask runs the lambda before
// it returns.
Task<Snapshot> GetValueAsync(const DbQuery& query) {
  return ToTask<Snapshot>([&](auto done) { query.Get(std::move(done)); });
}

Task<Snapshot> GetHeldValueAsync(const DbQuery& query) {
  return ToTask<Snapshot>([&](auto done) { query.GetHeld(std::move(done)); });
}

Task<> SetValueAsync(const realtime::DbRef& ref, realtime::Value value) {
  return ToTask([&](auto done) { ref.Set(std::move(value), std::move(done)); });
}

Task<> RemoveValueAsync(const realtime::DbRef& ref) { return SetValueAsync(ref, nullptr); }

Task<> UpdateChildrenAsync(const realtime::DbRef& ref, const realtime::Update& update) {
  return ToTask([&](auto done) { ref.UpdateChildren(update, std::move(done)); });
}

Observable<Snapshot> OnValueChangedAsObservable(DbQuery query) { return Observe(std::move(query), &DbQuery::OnValue); }

Observable<Snapshot> OnStoredValueChangedAsObservable(DbQuery query) {
  return Observe(std::move(query), &DbQuery::OnStoredValue);
}

Observable<Snapshot> OnChildAddedAsObservable(DbQuery query) {
  return Observe(std::move(query), &DbQuery::OnChildAdded);
}

Observable<Snapshot> OnChildRemovedAsObservable(DbQuery query) {
  return Observe(std::move(query), &DbQuery::OnChildRemoved);
}

Observable<bool> OnConnectionStateChangedAsObservable() {
  return Select(OnValueChangedAsObservable(RealtimeClient().Reference(".info/connected")),
                [](const Snapshot& node) { return node.GetValue().AsBool(); });
}

Subscription ToSubscription(realtime::Listener listener) {
  // The shared pointer keeps the lambda copyable even if a listener is not, and every copy removes
  // the same listener.
  return Subscription([held = std::make_shared<realtime::Listener>(std::move(listener))] { held->Remove(); });
}

}  // namespace zembrel::platform
