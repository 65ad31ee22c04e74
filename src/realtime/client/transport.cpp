#include "realtime/client/transport.h"

namespace zembrel::realtime {
namespace {

class ClientEnd final : public Peer {
 public:
  explicit ClientEnd(std::shared_ptr<Mailbox> mailbox) : mailbox(std::move(mailbox)) {}

  void Send(std::string frame) override { mailbox->Push({std::move(frame)}); }
  void Close() override { mailbox->Push({"The service closed the connection", true}); }

 private:
  std::shared_ptr<Mailbox> mailbox;
};

class ServiceEnd final : public Peer {
 public:
  ServiceEnd(std::shared_ptr<Service> service, std::function<int64_t()> clock, std::shared_ptr<Mailbox> mailbox)
      : service(service),
        clock(std::move(clock)),
        id(service->Connect(std::make_shared<ClientEnd>(std::move(mailbox)))) {}

  void Send(std::string frame) override {
    if (clock) service->SetTime(clock());
    service->Receive(id, std::move(frame));
  }
  void Close() override { service->Disconnect(id); }

 private:
  std::shared_ptr<Service> service;
  std::function<int64_t()> clock;
  Service::ConnectionId id;
};

}  // namespace

Transport EmbeddedTransport(std::shared_ptr<Service> service, std::function<int64_t()> clock) {
  return [=](std::shared_ptr<Mailbox> mailbox) {
    return std::make_shared<ServiceEnd>(service, clock, std::move(mailbox));
  };
}

Transport WebSocketTransport(const ServerUrl& url, std::filesystem::path trustedCertificates) {
  return [=, sockets = std::make_shared<WebSockets>()](std::shared_ptr<Mailbox> mailbox) {
    return sockets->Dial(url, trustedCertificates,
                         {.frame = [mailbox](std::string frame) { mailbox->Push({std::move(frame)}); },
                          .closed = [mailbox](const std::string& reason) { mailbox->Push({reason, true}); },
                          .part = [mailbox] { mailbox->Push({.isPart = true}); }});
  };
}

}  // namespace zembrel::realtime
