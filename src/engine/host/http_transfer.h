#pragma once

#include <memory>

#include "engine/host/web_request.h"

namespace zembrel {

// One HTTP exchange, which moves forward only when polled. Destroying it aborts it.
class HttpTransfer {
 public:
  explicit HttpTransfer(const WebRequest& request);
  ~HttpTransfer();

  // Does what can be done without waiting, and says whether the exchange is over.
  bool Poll();
  // Tells the request's `onProgress` of whatever has arrived since the last time.
  void ReportProgress();
  // Once it is over: the response, whatever its status. Throws `TimedOut` or `Offline` when none came.
  WebResponse TakeResponse();

 private:
  struct State;
  std::unique_ptr<State> state;
};

// The address without its query, which may hold a key and so must stay out of messages.
std::string WithoutQuery(const std::string& url);

}  // namespace zembrel
