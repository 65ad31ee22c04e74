#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "realtime/service/service.h"

namespace zembrel::realtime {

// ws://host[:port][/path] or wss://...
struct ServerUrl {
  // Throws Error(InvalidArgument).
  static ServerUrl Parse(const std::string& text);

  bool secure = false;
  std::string host;
  std::string port;
  std::string target;
};

struct ListenOptions {
  std::string address = "127.0.0.1";
  // 0 picks a free one.
  uint16_t port = 0;
  // PEM files. With them the server speaks only wss.
  std::filesystem::path certificateChain;
  std::filesystem::path privateKey;
  // Its files answer HEAD and GET, ranged or whole, under "/Bundles/" on the same port; empty serves none.
  std::filesystem::path contentDir;
  // What may wait unsent on all the connections of one address together, past which a connection that would add to
  // it is closed. More than the largest answer that the service makes, so that one player never meets it alone.
  size_t unsentBytesPerAddress = 64 << 20;
};

// Raises this process's limit of open files as far as it may.
void AllowManyConnections();

// WebSocket connections, in and out, each served by one of `threads` threads; those that it dials, by the first.
// Destroying it closes them all.
class WebSockets {
 public:
  // Called on the connection's thread. `closed` comes exactly once, and last.
  struct Events {
    std::function<void(std::string frame)> frame;
    std::function<void(const std::string& reason)> closed;
    // When set, once for each piece of a frame that comes before its last, so that a large frame on a slow link shows
    // that the link is alive.
    std::function<void()> part;
  };

  explicit WebSockets(size_t threads = 1);
  ~WebSockets();

  // Frames may be sent at once; they wait for the handshake. For wss the server's certificate must name the host, and
  // be vouched for by `trusted`, or by the system if that is empty.
  std::shared_ptr<Peer> Dial(const ServerUrl& url, const std::filesystem::path& trusted, Events events);

  // Passes incoming connections to the service, which must outlive this; a plain HTTP request of a content file is
  // answered and the connection closed. Returns the port. Throws Error.
  uint16_t Serve(Service& service, const ListenOptions& options);

 private:
  class Hub;
  std::unique_ptr<Hub> hub;
};

}  // namespace zembrel::realtime
