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

Observable<Snapshot> Observe(DbQuery query, decltype(&DbQuery::OnValue) listen) {
  return Observable<Snapshot>([query = std::move(query), listen](Observable<Snapshot>::Observer observer) {
    auto deliver = [observer = std::move(observer)](const Snapshot& node) { RunGuarded([&] { observer(node); }); };
    auto drop = [id = query.GetQuery().Id()](const realtime::Error& error) {
      LogDebug("Cannot listen to {}: {}", id, error.what());
    };
    return ToSubscription((query.*listen)(std::move(deliver), std::move(drop)));
  });
}

// A file of the embedded content folder over HTTP, or the folder itself, empty. It comes whole through the connection,
// and the reply is cut from it.
Task<WebResponse> AnswerContent(WebRequest request) {
  const std::string url = request.url.substr(0, request.url.find('?'));
  const std::string name = url.substr(std::string_view(kEmbeddedContentUrl).size());
  std::string file;
  try {
    // The folder itself is there while the service answers.
    if (name.empty()) {
      co_await ToTask<std::int64_t>([](auto done) { RealtimeClient().FetchServerTime(done); });
    } else {
      file = co_await ToTask<std::string>([&](auto done) { RealtimeClient().DownloadFile(name, done); });
    }
  } catch (const ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotFound && error.Code() != realtime::ErrorCode::InvalidArgument) throw;
    co_return WebResponse{.status = 404};
  }
  const auto range = request.headers.find("Range");
  realtime::ContentReply reply = realtime::AnswerContentRequest(
      request.method == WebRequest::Method::Head, range == request.headers.end() ? "" : range->second, file);
  WebResponse response{.status = reply.status, .body = std::move(reply.body)};
  response.headers["Content-Length"] = std::to_string(reply.contentLength);
  response.headers["Accept-Ranges"] = "bytes";
  if (!reply.contentRange.empty()) response.headers["Content-Range"] = reply.contentRange;
  co_return response;
}

}  // namespace

realtime::ClientOptions Connection::DefaultOptions() {
  const LaunchOptions& launch = Shared<LaunchOptions>();
  const Clock& clock = Time::GetClock();
  realtime::ClientOptions options;
  options.dataDir = Shared<DataFolder>().PathOf("realtime");
  options.serverUrl = launch.server;
  options.now = [&clock] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
  };
  options.lockstep = dynamic_cast<const VirtualClock*>(&clock) != nullptr;
  options.contentDir = AssetFolder() / "bundles";
  options.demo = launch.demo;
  options.developer = launch.dev;
  return options;
}

Connection::Connection(realtime::ClientOptions options)
    : client(options), polling(Scheduler::Current().On(Phase::Input, [this] { client.Poll(); })) {
  if (options.serverUrl.empty()) Shared<Web>().Serve(kEmbeddedContentUrl, AnswerContent);
}

realtime::Client& RealtimeClient() { return Shared<Connection>().GetClient(); }

ServiceError::ServiceError(const ServiceError& cause, Data data)
    : Error(fmt::format("{} {}", cause.what(), data)), code(cause.code), data(std::move(data)) {
  this->data.insert(cause.data.begin(), cause.data.end());
}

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

Task<Snapshot> GetValueAsync(const DbQuery& query) {
  return ToTask<Snapshot>([&](auto done) { query.Get(std::move(done)); });
}

Task<> SetValueAsync(const realtime::DbRef& ref, realtime::Value value) {
  return ToTask([&](auto done) { ref.Set(std::move(value), std::move(done)); });
}

Task<> RemoveValueAsync(const realtime::DbRef& ref) { return SetValueAsync(ref, nullptr); }

Task<> UpdateChildrenAsync(const realtime::DbRef& ref, const realtime::Update& update) {
  return ToTask([&](auto done) { ref.UpdateChildren(update, std::move(done)); });
}

Observable<Snapshot> OnValueChangedAsObservable(DbQuery query) { return Observe(std::move(query), &DbQuery::OnValue); }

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
  return Subscription([held = std::make_shared<realtime::Listener>(std::move(listener))] { held->Remove(); });
}

}  // namespace zembrel::platform
