// The content folder over HTTP: the answer for a file, and the hosted server's port that answers it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "realtime/service/content.h"
#include "realtime/service/websocket.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

using testing::HasSubstr;

const std::string kFile = [] {
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}();

TEST(Content, ARangeAsksForAPartAndAnyOtherAsksForAll) {
  struct Case {
    const char* range;
    int status;
    size_t from;
    size_t length;
    const char* contentRange;
  };
  for (const Case& c :
       {Case{"", 200, 0, 1000, ""},
        Case{"bytes=400-1000", 206, 400, 600, "bytes 400-999/1000"},  // past the end: the rest
        Case{"bytes=400-", 206, 400, 600, "bytes 400-999/1000"}, Case{"bytes=0-0", 206, 0, 1, "bytes 0-0/1000"},
        Case{"bytes=10-19", 206, 10, 10, "bytes 10-19/1000"}, Case{"bytes=1000-", 416, 0, 0, "bytes */1000"},
        Case{"bytes=-500", 200, 0, 1000, ""},  // a suffix range is not of ours: ignored
        Case{"bytes=5-3", 200, 0, 1000, ""}, Case{"bytes=1-2,4-5", 200, 0, 1000, ""},
        Case{"items=1-2", 200, 0, 1000, ""}}) {
    const ContentReply get = AnswerContentRequest(false, c.range, kFile);
    EXPECT_EQ(get.status, c.status) << c.range;
    EXPECT_EQ(get.body, kFile.substr(c.from, c.length)) << c.range;
    EXPECT_EQ(get.contentLength, static_cast<int64_t>(c.length)) << c.range;
    EXPECT_EQ(get.contentRange, c.contentRange) << c.range;
    EXPECT_EQ(AnswerContentRequest(c.range, 1000).offset, static_cast<int64_t>(c.from)) << c.range;
    const ContentReply head = AnswerContentRequest(true, c.range, kFile);
    EXPECT_EQ(head.contentLength, get.contentLength) << "a HEAD says what a GET would bring: " << c.range;
    EXPECT_EQ(head.body, "");
  }
}

class HostedContent : public testing::Test {
 protected:
  HostedContent() {
    std::filesystem::create_directories(dir / "content/game");
    std::ofstream(dir / "content/game/levels.bin", std::ios::binary) << kFile;
    std::ofstream(dir / "secret.txt") << "not for players";
    port = sockets.Serve(service, {.contentDir = dir / "content"});
  }

  // One request on a connection of its own, and all that comes back until the server closes it.
  std::string Ask(const std::string& request) const {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(send(socket, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    close(socket);
    return answer;
  }
  std::string Request(const std::string& method, const std::string& target, const std::string& range = {}) const {
    return Ask(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
               (range.empty() ? "" : "Range: " + range + "\r\n") + "\r\n");
  }
  static std::string Body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

  os::TempFolder dir;
  Service service{{.store = ":memory:", .contentDir = dir / "content"}};
  WebSockets sockets;
  uint16_t port = 0;
};

TEST_F(HostedContent, TheServersPortAnswersHeadAndRangedGetBesideItsConnections) {
  const std::string head = Request("HEAD", "/Bundles/game/levels.bin");
  EXPECT_THAT(head, HasSubstr("HTTP/1.1 200"));
  EXPECT_THAT(head, HasSubstr("Content-Length: 1000\r\n"));
  EXPECT_EQ(Body(head), "");

  const std::string part = Request("GET", "/Bundles/game/levels.bin?key=1", "bytes=400-1000");
  EXPECT_THAT(part, HasSubstr("HTTP/1.1 206"));
  EXPECT_THAT(part, HasSubstr("Content-Range: bytes 400-999/1000\r\n"));
  EXPECT_EQ(Body(part), kFile.substr(400));
  EXPECT_EQ(Body(Request("GET", "/Bundles/game/levels.bin")), kFile);

  for (const char* outside : {"/Bundles/../secret.txt", "/Bundles/game/none.bin", "/secret.txt", "/Bundles"}) {
    EXPECT_THAT(Request("GET", outside), HasSubstr("HTTP/1.1 404")) << outside;
  }
  // The folder itself answers, so that a game can ask whether the content server is there.
  for (const char* method : {"HEAD", "GET"}) {
    const std::string folder = Request(method, "/Bundles/");
    EXPECT_THAT(folder, HasSubstr("HTTP/1.1 200")) << method;
    EXPECT_THAT(folder, HasSubstr("Content-Length: 0\r\n")) << method;
  }
  EXPECT_THAT(Request("HEAD", "/Bundles/", "bytes=0-"), HasSubstr("HTTP/1.1 416"));
  std::filesystem::remove_all(dir / "content");
  EXPECT_THAT(Request("HEAD", "/Bundles/"), HasSubstr("HTTP/1.1 404")) << "no folder, no content server";
  EXPECT_THAT(Request("DELETE", "/Bundles/game/levels.bin"), HasSubstr("HTTP/1.1 405"));

  // The players' connections are upgrades of the same port.
  Player player({.dataDir = dir / "game", .serverUrl = fmt::format("ws://127.0.0.1:{}", port)});
  EXPECT_FALSE(player.Uid().empty());
}

}  // namespace
}  // namespace zembrel::realtime
