#pragma once

#include <filesystem>

#include "realtime/client/transport.h"
#include "realtime/model/protocol.h"
#include "realtime/service/service.h"

namespace zembrel::test {

// A kill at the moment that the first write naming `path` goes out. The client stores each write before it sends it,
// so the folder is copied to `copy` as the disk holds it then: that write stored, and none made after it. From then on
// no write reaches the service; each is answered as busy, so that the run goes on without them. Start again from the
// copy to see what the next run makes of it.
class KilledAtWrite final : public realtime::Peer {
 public:
  static std::function<realtime::Transport(realtime::Transport)> On(std::string path, std::filesystem::path folder,
                                                                    std::filesystem::path copy) {
    return [=](realtime::Transport inner) -> realtime::Transport {
      return [=](std::shared_ptr<realtime::Mailbox> device) {
        return std::make_shared<KilledAtWrite>(inner(device), device, path, folder, copy);
      };
    };
  }

  KilledAtWrite(std::shared_ptr<realtime::Peer> service, std::shared_ptr<realtime::Mailbox> device, std::string path,
                std::filesystem::path folder, std::filesystem::path copy)
      : service(std::move(service)),
        device(std::move(device)),
        path(std::move(path)),
        folder(std::move(folder)),
        copy(std::move(copy)) {}

  void Send(std::string frame) override {
    const realtime::Request request = realtime::ParseRequest(frame);
    if (request.op != realtime::Request::Op::Write) return service->Send(std::move(frame));
    if (!isKilled && frame.find(path) != std::string::npos) {
      std::filesystem::copy(folder, copy, std::filesystem::copy_options::recursive);
      isKilled = true;
    }
    if (!isKilled) return service->Send(std::move(frame));
    const realtime::Answer busy{.kind = realtime::Answer::Kind::Ack,
                                .id = request.id,
                                .error = realtime::Error(realtime::ErrorCode::Busy, "Busy")};
    device->Push({"[" + realtime::Encode(busy) + "]"});
  }
  void Close() override { service->Close(); }

 private:
  std::shared_ptr<realtime::Peer> service;
  std::shared_ptr<realtime::Mailbox> device;
  std::string path;
  std::filesystem::path folder;
  std::filesystem::path copy;
  bool isKilled = false;
};

}  // namespace zembrel::test
