#pragma once

#include <map>
#include <string>
#include <type_traits>

#include "engine/async/observable.h"
#include "engine/async/task.h"
#include "engine/host/web_request.h"
#include "realtime/client/client.h"

// The realtime client in the engine's terms: tasks and observables that resume on the frame loop.
namespace zembrel::platform {

// This run's client, polled at the start of every frame. It is made on first use; to give it other options, `Provide`
// one before that.
// The embedded service's content folder as the web sees it: `Shared<Web>()` answers HEAD and GET, ranged or whole, of
// this address followed by a file's name, through the connection and so as the link stands.
inline constexpr auto kEmbeddedContentUrl = "http://127.0.0.1/Bundles/";

// The answer to such a request. A file comes through the connection piece by piece, and each piece goes on to the
// request's `onBody` (or into the body, without one) as it comes, so a link that breaks off midway has handed over
// all that came before it did.
Task<WebResponse> AnswerEmbeddedContent(WebRequest request);

// Where a realtime service at ws://host:port (or wss://) serves its content files: http://host:port/Bundles/.
std::string ContentUrlOf(const std::string& serverUrl);
// The address of the file `name` (a path below the content folder) under such an address, with the name escaped as the
// service reads it back, so that a space, "?", "#" or "%" in it names the file.
std::string ContentFileUrl(const std::string& contentUrl, const std::string& name);

class Connection {
 public:
  // From the launch options, the data folder and the world's clock. On a virtual clock it runs in lockstep. An
  // embedded service also serves its content folder at kEmbeddedContentUrl.
  static realtime::ClientOptions DefaultOptions();

  explicit Connection(realtime::ClientOptions options = DefaultOptions());

  realtime::Client& GetClient() { return client; }

 private:
  realtime::Client client;
  Subscription polling;
};

realtime::Client& RealtimeClient();

// What must follow where the service refuses a write that nothing waits for the answer to, such as one that an earlier
// run left unsent: each connection made from then on tells every such refusal to every handler added, with its client.
using UnheardRefusalHandler =
    std::function<void(realtime::Client& client, const realtime::Changes& changes, const realtime::Error& error)>;
void OnUnheardRefusal(UnheardRefusalHandler hear);

// The service or the client refused. A service that cannot be reached raises `Offline` instead.
class ServiceError : public Error {
 public:
  using Data = std::map<std::string, std::string>;

  ServiceError(realtime::ErrorCode code, const std::string& message) : Error(message), code(code) {}
  // The same error with what was being attempted, which its message then lists too.
  ServiceError(const ServiceError& cause, Data data);

  realtime::ErrorCode Code() const { return code; }
  const Data& GetData() const { return data; }

 private:
  realtime::ErrorCode code;
  Data data;
};

bool HasErrorCode(const std::exception_ptr& error, realtime::ErrorCode code);
std::exception_ptr ToEngineError(const realtime::Error& error);

// Any operation of the client as a task: `ToTask<int64_t>([&](auto done) { client.FetchServerTime(done); })`.
// `start` runs before this returns.
template <class T = void, class Start>
Task<T> ToTask(Start start) {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  const CompletionSource<T> source;
  start(realtime::Callback<Value>([source](realtime::Result<Value> result) {
    if (!result.Ok()) {
      source.SetError(ToEngineError(result.Failure()));
    } else if constexpr (std::is_void_v<T>) {
      source.SetResult();
    } else {
      source.SetResult(std::move(result).Take());
    }
  }));
  return source.GetTask();
}

Task<realtime::Snapshot> GetValueAsync(const realtime::DbQuery& query);
// From this device's copy where it holds one (`DbQuery::GetHeld`), so that a slow link does not hold the answer.
Task<realtime::Snapshot> GetHeldValueAsync(const realtime::DbQuery& query);

// When one of these returns, the write is visible to this client and safe in its queue. The task ends once the service
// has answered, so offline it waits.
Task<> SetValueAsync(const realtime::DbRef& ref, realtime::Value value);
Task<> RemoveValueAsync(const realtime::DbRef& ref);
Task<> UpdateChildrenAsync(const realtime::DbRef& ref, const realtime::Update& update);

// Each subscriber has a listener of its own, and hears the present state first. A refused read is silent.
Observable<realtime::Snapshot> OnValueChangedAsObservable(realtime::DbQuery query);
// What the service holds, with this client's writes once the service has taken them.
Observable<realtime::Snapshot> OnStoredValueChangedAsObservable(realtime::DbQuery query);
Observable<realtime::Snapshot> OnChildAddedAsObservable(realtime::DbQuery query);
Observable<realtime::Snapshot> OnChildRemovedAsObservable(realtime::DbQuery query);
Observable<bool> OnConnectionStateChangedAsObservable();

Subscription ToSubscription(realtime::Listener listener);

}  // namespace zembrel::platform
