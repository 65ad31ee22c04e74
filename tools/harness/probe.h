#pragma once

#include <chrono>

#include "realtime/model/keys.h"
#include "realtime/model/protocol.h"
#include "realtime/service/websocket.h"
#include "realtime/service/work_queue.h"

namespace zembrel::realtime {

// A bare connection to a server, without cache or queue: light enough to open by the thousand, and free to misbehave.
class Probe {
 public:
  using Handler = std::function<void(const Answer&)>;

  // Acknowledgements and patches go to `handler`, on the sockets' thread, if there is one. All else waits for Next.
  Probe(WebSockets& sockets, const std::string& url, Handler handler = {});
  Probe(const Probe&) = delete;
  ~Probe() { peer->Close(); }

  void Send(std::string frame) { peer->Send(std::move(frame)); }
  void Send(const Request& request) { Send(Encode(request)); }
  // Asks for a new anonymous account, or the one that `token` already opened. AwaitUid gives its id. Connections of one
  // account that write at the same time need writers of their own names.
  void SayHello(const std::string& token = RandomId(kTokenLength), const std::string& writer = "probe");
  std::string AwaitUid();

  // Nothing once the connection has ended. Throws if the server stays silent for a minute.
  std::optional<Answer> Next();
  // The next answer, which must be no error.
  Answer Expect();

 private:
  using Answers = WorkQueue<Answer>;
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
  std::shared_ptr<Peer> peer;
};

}  // namespace zembrel::realtime
