#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <set>

#include "engine/async/scheduler.h"
#include "realtime/client/transport.h"
#include "realtime/model/protocol.h"

namespace zembrel::test {

// The service's answers reach the device in their order, but no more than one answer to a write a frame: two writes
// that the service answered together are heard in two frames, as over a slow link. Everything else comes with the
// answer to a write after it, at the end of a frame. For a client out of lockstep: each frame first waits until the
// service's thread has answered all that was asked, so the same test gives the same frames on a busy machine.
class AnswersOneAFrame final : public realtime::Peer {
 public:
  static std::function<realtime::Transport(realtime::Transport)> Around() {
    return [](realtime::Transport inner) -> realtime::Transport {
      return [=](std::shared_ptr<realtime::Mailbox> device) {
        return std::make_shared<AnswersOneAFrame>(inner, std::move(device));
      };
    };
  }

  AnswersOneAFrame(const realtime::Transport& inner, std::shared_ptr<realtime::Mailbox> device)
      : device(std::move(device)),
        service(inner(held)),
        releasing(Scheduler::Current().On(Phase::EndOfFrame, [this] { Release(); })) {}

  void Send(std::string frame) override {
    const realtime::Request request = realtime::ParseRequest(frame);
    if (IsAnswered(request.op)) owed.insert(request.id);
    service->Send(std::move(frame));
  }
  void Close() override { service->Close(); }

 private:
  static bool IsAnswered(realtime::Request::Op op) {
    using Op = realtime::Request::Op;
    return op != Op::Unlisten && op != Op::SignOut && op != Op::SetTime;
  }

  static bool IsAnswerToWrite(const realtime::Mail& mail) {
    return !mail.isEnd && !mail.isPart && realtime::ParseAnswers(mail.text).at(0).kind == realtime::Answer::Kind::Ack;
  }

  void Collect() {
    constexpr auto kSlice = std::chrono::milliseconds(5);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      for (realtime::Mail& mail : held->Take(SIZE_MAX, owed.empty() ? std::chrono::milliseconds() : kSlice)
                                      .value_or(std::vector<realtime::Mail>())) {
        if (mail.isEnd) owed.clear();
        if (mail.isEnd || mail.isPart) {
          waiting.push_back(std::move(mail));
          continue;
        }
        for (const realtime::Answer& answer : realtime::ParseAnswers(mail.text)) {
          owed.erase(answer.id);
          waiting.push_back({"[" + realtime::Encode(answer) + "]"});
        }
      }
    } while (!owed.empty() && std::chrono::steady_clock::now() < giveUp);
  }

  void Release() {
    Collect();
    while (!waiting.empty()) {
      const bool isLast = IsAnswerToWrite(waiting.front());
      device->Push(std::move(waiting.front()));
      waiting.pop_front();
      if (isLast) break;
    }
  }

  std::shared_ptr<realtime::Mailbox> device;
  std::shared_ptr<realtime::Mailbox> held = std::make_shared<realtime::Mailbox>();
  std::shared_ptr<realtime::Peer> service;
  std::deque<realtime::Mail> waiting;
  // The requests sent whose answers have not come from the service yet.
  std::set<int64_t> owed;
  Subscription releasing;
};

}  // namespace zembrel::test
