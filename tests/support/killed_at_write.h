#pragma once

#include <filesystem>

#include "realtime/client/transport.h"
#include "realtime/model/protocol.h"
#include "realtime/service/service.h"

namespace zembrel::test {

// A kill at the moment that the first write naming `path` goes out, or the one after `passed` others that name it. The
// client stores each write before it sends it, so the folder is copied to `copy` as the disk holds it then: that write
// stored, and none made after it. A new file that the disk's thread is still writing (".tmp"), which no start reads, is
// left out, and so is what is no file. From then on no write reaches the service; each is answered as busy, so that
// the run goes on without them. Start again from the copy to see what the next run makes of it.
class KilledAtWrite final : public realtime::Peer {
 public:
  static std::function<realtime::Transport(realtime::Transport)> On(std::string path, std::filesystem::path folder,
                                                                    std::filesystem::path copy, int passed = 0) {
    return [=](realtime::Transport inner) -> realtime::Transport {
      return [=](std::shared_ptr<realtime::Mailbox> device) {
        return std::make_shared<KilledAtWrite>(inner(device), device, path, folder, copy, passed);
      };
    };
  }

  KilledAtWrite(std::shared_ptr<realtime::Peer> service, std::shared_ptr<realtime::Mailbox> device, std::string path,
                std::filesystem::path folder, std::filesystem::path copy, int passed = 0)
      : service(std::move(service)),
        device(std::move(device)),
        path(std::move(path)),
        folder(std::move(folder)),
        copy(std::move(copy)),
        passed(passed) {}

  void Send(std::string frame) override {
    const realtime::Request request = realtime::ParseRequest(frame);
    if (request.op != realtime::Request::Op::Write) return service->Send(std::move(frame));
    if (!isKilled && frame.find(path) != std::string::npos && passed-- == 0) {
      CopyAsTheDiskHoldsIt();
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
  void CopyAsTheDiskHoldsIt() const {
    namespace fs = std::filesystem;
    fs::create_directories(copy);
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
      const fs::path to = copy / fs::relative(entry->path(), folder);
      std::error_code gone;
      if (entry->is_directory(gone)) {
        fs::create_directories(to);
      } else if (entry->is_regular_file(gone) && entry->path().extension() != ".tmp") {
        fs::copy_file(entry->path(), to, gone);
      }
    }
  }

  std::shared_ptr<realtime::Peer> service;
  std::shared_ptr<realtime::Mailbox> device;
  std::string path;
  std::filesystem::path folder;
  std::filesystem::path copy;
  int passed;
  bool isKilled = false;
};

}  // namespace zembrel::test
