#pragma once

#include <chrono>
#include <map>
#include <optional>

#include "realtime/client/client.h"
#include "realtime/client/transport.h"
#include "realtime/model/protocol.h"

namespace zembrel::realtime {

Error OfflineError();

// The client's connection: says hello, pairs replies with calls, and comes back by itself when it is lost.
class Uplink {
 public:
  enum class State {
    // The first attempt, or one that was asked for: worth waiting for.
    Connecting,
    Online,
    // An attempt failed. Further ones run in the background, and nobody waits for them.
    Offline,
  };

  struct Hooks {
    std::function<Value()> helloArgs;
    // With the reply to the hello. Whatever this sends goes ahead of the waiting calls.
    std::function<void(const Result<Value>&)> greeted;
    // The state is no longer Online.
    std::function<void()> lost;
    // Acknowledgements and patches.
    std::function<void(const Answer&)> answered;
    std::function<void()> frameEnded;
    // Whether something other than a call waits for the service, such as a write or a listen.
    std::function<bool()> owed;
  };

  Uplink(Transport transport, std::function<int64_t()> now, Hooks hooks)
      : transport(std::move(transport)), now(std::move(now)), hooks(std::move(hooks)) {}
  ~Uplink() { HangUp(); }

  State GetState() const { return state; }
  // Whether answers can arrive at all.
  bool IsFlowing() const { return peer && fault == LinkFault::None; }
  bool AwaitsReply() const { return state != State::Online || !calls.empty(); }

  // Starts a new connection. Unanswered calls are repeated on it.
  void Restart();
  void SetFault(LinkFault next);

  int64_t NextId() { return ++lastId; }
  // Only while Online.
  void Send(const Request& request);
  // `reply` runs inside Pump, or at once when Offline. It must not call Restart.
  void Call(Request request, Callback<Value> reply);

  // Handles what has arrived, waiting for it at most `patience`, and retries when it is time. A connection that owes an
  // answer is taken for lost once 15 s have passed since the later of the last bytes that came and the last request
  // that went (or call that waits for the hello), as a stalled link never ends by itself; 120 s while it owes nothing
  // but pieces of files.
  void Pump(std::chrono::milliseconds patience);

 private:
  using Steady = std::chrono::steady_clock;
  struct PendingCall {
    Request request;
    Callback<Value> reply;
  };

  void Dial();
  void HangUp();
  void Lose(const std::string& reason);
  void Deliver(const std::vector<Mail>& delivery);
  void Handle(const Answer& answer);
  void Greet(const Result<Value>& reply);
  int64_t QuietBound() const;

  Transport transport;
  std::function<int64_t()> now;
  Hooks hooks;
  State state = State::Connecting;
  LinkFault fault = LinkFault::None;
  std::shared_ptr<Peer> peer;
  std::shared_ptr<Mailbox> mailbox;
  std::vector<std::string> stalledFrames;
  std::map<int64_t, PendingCall> calls;
  int64_t lastId = 0;
  int64_t helloId = 0;
  int failures = 0;
  // How long an answer has been owed with nothing arriving and nothing asked, counted in steps of at most a second
  // between pumps, so that a game that comes back after a long pause gives the connection its time again.
  int64_t quietMillis = 0;
  std::optional<int64_t> lastPumpAt;
  // Whichever comes first: the game's clock may stand still, or run far ahead of the real one.
  int64_t retryAt = 0;
  Steady::time_point retryAtSteady;
};

}  // namespace zembrel::realtime
