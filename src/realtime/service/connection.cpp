/*
 * Gathers a connection's answers for a round into one JSON list and sends that list as a single
 * frame. Both forms of Add write through Open, which puts the connection in `waiting` when its
 * list begins; Flush then ends the list and hands it to the peer. A connection that is still held
 * stays in `waiting`, its list growing, for a later Flush.
 */
#include "realtime/service/connection.h"

#include <algorithm>

namespace zembrel::realtime {
namespace {

constexpr size_t kMaxUnsentBytes = 16 << 20;

}  // namespace

void Outbox::Add(Connection& connection, const Answer& answer) {
  if (std::string* unsent = Open(connection)) {
    AppendEncoded(*unsent, answer);
    connection.hasAck |= answer.kind == Answer::Kind::Ack;
  }
}

void Outbox::Add(Connection& connection, const EncodedAnswer& answer, int64_t id) {
  if (std::string* unsent = Open(connection)) {
    AppendEncoded(*unsent, answer, id);
    connection.hasAck |= answer.kind == Answer::Kind::Ack;
  }
}

std::string* Outbox::Open(Connection& connection) {
  if (connection.isClosed) return nullptr;
  // Checked before an answer is added, so one answer may carry the text past the limit, and the
  // next one ends the connection.
  if (connection.unsent.size() > kMaxUnsentBytes) {
    // Part of a round would show the client a state that never was.
    connection.unsent.clear();
    Close(connection);
    return nullptr;
  }
  if (connection.unsent.empty()) waiting.push_back(connection.shared_from_this());
  connection.unsent += connection.unsent.empty() ? '[' : ',';
  return &connection.unsent;
}

void Outbox::Close(Connection& connection) {
  if (!std::exchange(connection.isClosed, true)) closing.push_back(connection.shared_from_this());
}

std::vector<std::shared_ptr<Connection>> Outbox::Flush() {
  // Listeners first: by the time a writer has its acknowledgement, the news is on its way to everyone.
  std::ranges::partition(waiting, [](const auto& connection) { return !connection->hasAck; });
  std::vector<std::shared_ptr<Connection>> held;
  for (const auto& connection : std::exchange(waiting, {})) {
    // A closed connection is not held back: its peer is closed below, and its last answers must go
    // first.
    if (connection->heldBy > 0 && !connection->isClosed) {
      held.push_back(connection);
      continue;
    }
    connection->hasAck = false;
    if (!connection->unsent.empty()) connection->peer->Send(std::exchange(connection->unsent, {}) + ']');
  }
  waiting = std::move(held);
  for (const auto& connection : closing) connection->peer->Close();
  return std::exchange(closing, {});
}

}  // namespace zembrel::realtime
