/*
 * Takes a server's frames apart on the sockets' thread and queues the answers that Next and Expect
 * hand to the caller; the queue closes with the connection, which Next reports as nothing and
 * Expect as an exception.
 */
#include "harness/probe.h"

namespace zembrel::realtime {

Probe::Probe(WebSockets& sockets, const std::string& url, Handler handler) {
  // The callbacks hold the queue itself, not the Probe, so a frame that arrives during destruction
  // still has somewhere to go.
  const auto onFrame = [answers = answers, handler = std::move(handler)](const std::string& frame) {
    for (Answer& answer : ParseAnswers(frame)) {
      if (handler && answer.kind != Answer::Kind::Reply) {
        handler(answer);
      } else {
        answers->Push(std::move(answer));
      }
    }
  };
  peer =
      sockets.Dial(ServerUrl::Parse(url), {}, {onFrame, [answers = answers](const std::string&) { answers->Close(); }});
}

void Probe::SayHello(const std::string& token, const std::string& writer) {
  Send({.op = Request::Op::Hello,
        .id = 1,
        .args = Value::Of({{"version", kProtocolVersion}, {"writer", writer}, {"token", token}})});
}

std::string Probe::AwaitUid() { return Expect().value["account"]["uid"].AsString(); }

std::optional<Answer> Probe::Next() {
  // No value means that the queue is closed, an empty batch that a minute passed without an
  // answer.
  auto taken = answers->Take(1, std::chrono::minutes(1));
  if (!taken) return std::nullopt;
  if (taken->empty()) throw std::runtime_error("The server does not answer");
  return std::move(taken->front());
}

Answer Probe::Expect() {
  auto answer = Next();
  if (!answer) throw std::runtime_error("The server closed the connection");
  if (answer->error) throw *answer->error;
  return std::move(*answer);
}

}  // namespace zembrel::realtime
