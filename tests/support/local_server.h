#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <string_view>

#include "engine/host/file_descriptor.h"

namespace zembrel::test {

// A port on this machine, reached at `url` (its path given). It refuses connections until told to listen, and then
// says nothing until told to answer. A connection that never comes ends the answer's wait after 10 s rather than
// holding the test.
class LocalServer {
 public:
  explicit LocalServer(std::string_view path = "/") {
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size);
    const timeval patience{.tv_sec = 10};
    setsockopt(listener.Get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    url = fmt::format("http://127.0.0.1:{}{}", ntohs(address.sin_port), path);
  }

  void Listen() const { listen(listener.Get(), 4); }

  // Gives the request that it answered, empty when none came.
  std::future<std::string> AnswerOnce(std::string reply) const {
    Listen();
    return std::async(std::launch::async, [this, reply] {
      const FileDescriptor peer(accept(listener.Get(), nullptr, nullptr));
      std::string request;
      for (char byte = 0; peer && !request.ends_with("\r\n\r\n") && read(peer.Get(), &byte, 1) == 1;) {
        request += byte;
      }
      if (peer) send(peer.Get(), reply.data(), reply.size(), MSG_NOSIGNAL);
      return request;
    });
  }

  std::string url;

 private:
  FileDescriptor listener{socket(AF_INET, SOCK_STREAM, 0)};
};

}  // namespace zembrel::test
