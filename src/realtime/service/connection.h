#pragma once

#include <memory>
#include <string>
#include <vector>

#include "realtime/model/protocol.h"
#include "realtime/rules/rules.h"
#include "realtime/service/service.h"

namespace zembrel::realtime {

// No client may make the service load more of the tree than this for one node or window.
inline constexpr size_t kMaxBytesPerRead = 32 << 20;

// One client, as the service's thread knows it.
struct Connection : std::enable_shared_from_this<Connection> {
  std::shared_ptr<Peer> peer;
  std::string address;
  // Its name among the downloads.
  uint64_t downloader = 0;
  Caller caller;
  // Names the device's queue of writes. Empty until it has said hello.
  std::string writer;
  bool isCheckingPassword = false;
  // A sign-out has ended the session that its hello resumed, and is stored: it speaks for nobody, and it closes when
  // the sign-out is answered, or at its next write, unanswered.
  bool hasSessionEnded = false;
  // The id of a write that was refused as busy, which the device sends again: until then its later writes on this
  // connection are refused as busy too, so that none is applied before it. Zero for none.
  int64_t busyWrite = 0;
  // The accounts that its hello and sign-ins have made.
  size_t accountsMade = 0;
  bool isClosed = false;
  // The answers of the current round: a JSON list that lacks its end.
  std::string unsent;
  bool hasAck = false;
  // How many windows that this connection listens to wait for their patches. Its answers wait with them, so that it
  // never sees part of a round.
  size_t heldBy = 0;
};

// Collects a round's answers, and sends each connection all of its own as one frame.
class Outbox {
 public:
  void Add(Connection& connection, const Answer& answer);
  void Add(Connection& connection, const EncodedAnswer& answer, int64_t id);
  // The connection ends with this round, after its answers.
  void Close(Connection& connection);
  // Sends what is waiting, but to connections that are held. Returns the connections that have ended.
  std::vector<std::shared_ptr<Connection>> Flush();

 private:
  // The text of the connection's round that the next answer goes after, or null if it hears no more.
  std::string* Open(Connection& connection);

  std::vector<std::shared_ptr<Connection>> waiting;
  std::vector<std::shared_ptr<Connection>> closing;
};

}  // namespace zembrel::realtime
