#pragma once

#include <functional>
#include <memory>

#include "realtime/service/websocket.h"
#include "realtime/service/work_queue.h"

namespace zembrel::realtime {

// A frame from the service, or the end of the connection with its reason, or word that some of a frame has come.
struct Mail {
  std::string text;
  bool isEnd = false;
  bool isPart = false;
};
using Mailbox = WorkQueue<Mail>;

// Opens a connection whose mail goes to the given box. Frames may be sent at once.
// A transport whose frames come a piece at a time says so for each piece but the last, so that a slow frame is not
// taken for silence.
using Transport = std::function<std::shared_ptr<Peer>(std::shared_ptr<Mailbox>)>;

// With a clock, the service is set to its time before each frame.
Transport EmbeddedTransport(std::shared_ptr<Service> service, std::function<int64_t()> clock);
Transport WebSocketTransport(const ServerUrl& url, std::filesystem::path trustedCertificates);

}  // namespace zembrel::realtime
