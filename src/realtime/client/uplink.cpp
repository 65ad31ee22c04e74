#include "realtime/client/uplink.h"

#include <algorithm>

#include "realtime/model/keys.h"
#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

constexpr int64_t kFirstRetryMillis = 200;
constexpr int kMaxDoublings = 4;
// A connection that owes an answer, and has neither brought a byte nor sent a request for this long, is lost. The
// social layer's 10 s bound of a call counts from the same request, or from the call while the hello is owed, so its
// own timeout and message come first.
constexpr int64_t kQuietMillis = 15'000;
// While only pieces of files are owed: the service may hold a piece behind those of other connections from the same
// address, and send nothing meanwhile.
constexpr int64_t kPieceQuietMillis = 120'000;
constexpr int64_t kLongestStepMillis = 1'000;

// Spread out, so that a server that comes back is not met by everyone at once.
int64_t RetryDelay(int failures) {
  const int64_t delay = kFirstRetryMillis << std::min(failures, kMaxDoublings);
  return delay + SystemMillis() % (delay / 2);
}

}  // namespace

Error OfflineError() { return {ErrorCode::Offline, "The server cannot be reached"}; }

void Uplink::Restart() {
  if (fault == LinkFault::Down) return;
  state = State::Connecting;
  Dial();
  hooks.lost();
}

void Uplink::SetFault(LinkFault next) {
  const LinkFault previous = std::exchange(fault, next);
  if (next == previous) return;
  if (next == LinkFault::Down) return Lose("The link is cut");
  if (previous == LinkFault::Down) return Restart();
  for (std::string& frame : std::exchange(stalledFrames, {})) peer->Send(std::move(frame));
}

void Uplink::Send(const Request& request) {
  // What owes no answer gives the connection no more time.
  if (request.op != Request::Op::Unlisten) quietMillis = 0;
  if (fault == LinkFault::Stall) {
    stalledFrames.push_back(Encode(request));
  } else {
    peer->Send(Encode(request));
  }
}

void Uplink::Call(Request request, Callback<Value> reply) {
  if (state == State::Offline) return reply(OfflineError());
  request.id = NextId();
  // The service would end the connection for it.
  if (const std::string frame = Encode(request); frame.size() > kMaxRequestBytes || !IsValidUtf8(frame)) {
    return reply(Error(ErrorCode::InvalidArgument, "The request is too large, or holds a text that is not UTF-8"));
  }
  // A call that waits for the hello gives the connection the time that it would have had once sent.
  if (state == State::Online) {
    Send(request);
  } else {
    quietMillis = 0;
  }
  const int64_t id = request.id;
  calls.emplace(id, PendingCall{std::move(request), std::move(reply)});
}

void Uplink::Pump(std::chrono::milliseconds patience) {
  const int64_t at = now();
  const int64_t step = lastPumpAt ? std::clamp<int64_t>(at - *lastPumpAt, 0, kLongestStepMillis) : 0;
  lastPumpAt = at;
  quietMillis = peer && (AwaitsReply() || hooks.owed()) ? quietMillis + step : 0;
  if (fault == LinkFault::None) {
    if (!peer && (at >= retryAt || Steady::now() >= retryAtSteady)) Dial();
    if (peer) Deliver(*mailbox->Take(SIZE_MAX, patience));
  }
  if (const int64_t bound = QuietBound(); peer && quietMillis >= bound)
    Lose(fmt::format("The server has not answered for {} s", bound / 1000));
}

int64_t Uplink::QuietBound() const {
  const auto isPiece = [](const auto& call) { return call.second.request.op == Request::Op::File; };
  const bool onlyPieces =
      state == State::Online && !calls.empty() && std::ranges::all_of(calls, isPiece) && !hooks.owed();
  return onlyPieces ? kPieceQuietMillis : kQuietMillis;
}

void Uplink::Deliver(const std::vector<Mail>& delivery) {
  for (const Mail& mail : delivery) {
    quietMillis = 0;
    if (mail.isEnd) return Lose(mail.text);
    if (mail.isPart) continue;
    std::vector<Answer> answers;
    try {
      answers = ParseAnswers(mail.text);
    } catch (const Error& error) {
      return Lose(error.what());
    }
    // Every value in a frame includes the writes that the frame acknowledges, so none may be applied on top of it.
    std::ranges::stable_partition(answers, [](const Answer& answer) { return answer.kind == Answer::Kind::Ack; });
    for (const Answer& answer : answers) {
      if (peer) Handle(answer);
    }
    hooks.frameEnded();
    if (!peer) return;
  }
}

void Uplink::Dial() {
  HangUp();
  mailbox = std::make_shared<Mailbox>();
  peer = transport(mailbox);
  helloId = NextId();
  Send({.op = Request::Op::Hello, .id = helloId, .args = hooks.helloArgs()});
}

void Uplink::HangUp() {
  stalledFrames.clear();
  quietMillis = 0;
  if (const auto old = std::exchange(peer, nullptr)) old->Close();
}

void Uplink::Lose(const std::string& reason) {
  HangUp();
  if (std::exchange(state, State::Offline) != State::Offline) Warn("Playing offline: {}", reason);
  const int64_t delay = RetryDelay(failures++);
  retryAt = now() + delay;
  retryAtSteady = Steady::now() + std::chrono::milliseconds(delay);
  hooks.lost();
  for (auto& [id, call] : std::exchange(calls, {})) call.reply(OfflineError());
}

void Uplink::Handle(const Answer& answer) {
  if (answer.kind != Answer::Kind::Reply) return hooks.answered(answer);
  const Result<Value> outcome = answer.error ? Result<Value>(*answer.error) : Result<Value>(answer.value);
  if (answer.id == helloId) return Greet(outcome);
  if (auto call = calls.extract(answer.id)) return call.mapped().reply(outcome);
  if (answer.error) Lose(answer.error->what());
}

void Uplink::Greet(const Result<Value>& reply) {
  if (!reply.Ok()) {
    Lose(reply.Failure().what());
    return hooks.greeted(reply);
  }
  state = State::Online;
  failures = 0;
  hooks.greeted(reply);
  for (const auto& [id, call] : calls) Send(call.request);
}

}  // namespace zembrel::realtime
