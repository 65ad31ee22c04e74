// The content folder: the answer for a file over HTTP, the hosted server's port that answers it, and the downloads'
// turns and bounds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <list>
#include <optional>
#include <thread>

#include "realtime/client/transport.h"
#include "realtime/model/protocol.h"
#include "realtime/service/content.h"
#include "realtime/service/downloads.h"
#include "realtime/service/websocket.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

using namespace std::chrono_literals;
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

// A name that leads to no file is not found, even while the last call that failed on this thread left errno saying
// that the process was out of descriptors.
TEST(Content, ANameOfNoFileIsNotFoundWhateverFailedBeforeIt) {
  for (const std::filesystem::path& file : {std::filesystem::path(), std::filesystem::path("/no/such/file")}) {
    errno = EMFILE;
    try {
      const ContentFile opened(file);
      ADD_FAILURE() << file << " opened";
    } catch (const Error& error) {
      EXPECT_EQ(error.Code(), ErrorCode::NotFound) << file;
    }
  }
}

// What this process has read with read() and its kin, sockets included.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    if (line.starts_with("rchar:")) return std::stoll(line.substr(6));
  }
  return 0;
}

class HostedContent : public testing::Test {
 protected:
  HostedContent() {
    std::filesystem::create_directories(dir / "content/game");
    std::ofstream(dir / "content/game/levels.bin", std::ios::binary) << kFile;
    std::ofstream(dir / "secret.txt") << "not for players";
    port = sockets.Serve(service, {.contentDir = dir / "content"});
  }

  // A connection that has sent one request. A small `window` lets little lie between the server and the reader.
  int Open(const std::string& request, int window = 0) const { return Dial("127.0.0.1", port, request, window); }
  // Likewise to `host`, from the address `from` of this machine if one is given. A reader waits 10 s at most.
  static int Dial(const std::string& host, uint16_t port, const std::string& request, int window = 0,
                  const std::string& from = {}) {
    const auto endpoint = [port](const std::string& text, uint16_t at) {
      sockaddr_storage address{};
      if (text.find(":") != std::string::npos) {
        auto& six = reinterpret_cast<sockaddr_in6&>(address);
        six = {.sin6_family = AF_INET6, .sin6_port = htons(at)};
        EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &six.sin6_addr), 1) << text << port;
      } else {
        auto& four = reinterpret_cast<sockaddr_in&>(address);
        four = {.sin_family = AF_INET, .sin_port = htons(at)};
        EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &four.sin_addr), 1) << text;
      }
      return address;
    };
    const sockaddr_storage to = endpoint(host, port);
    const int socket = ::socket(to.ss_family, SOCK_STREAM, 0);
    if (window > 0) setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    const timeval patience{.tv_sec = 10};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (!from.empty()) {
      const sockaddr_storage own = endpoint(from, 0);
      EXPECT_EQ(bind(socket, reinterpret_cast<const sockaddr*>(&own), sizeof own), 0) << from;
    }
    EXPECT_EQ(connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0) << host;
    EXPECT_EQ(send(socket, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    return socket;
  }
  // All that comes back until the server closes the connection, which this closes too.
  static std::string ReadToEnd(int socket) {
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    close(socket);
    return answer;
  }
  // One request on a connection of its own, and all that comes back until the server closes it.
  std::string Ask(const std::string& request) const { return ReadToEnd(Open(request)); }
  static std::string Line(const std::string& method, const std::string& target, const std::string& range = {}) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           (range.empty() ? "" : "Range: " + range + "\r\n") + "\r\n";
  }
  std::string Request(const std::string& method, const std::string& target, const std::string& range = {}) const {
    return Ask(Line(method, target, range));
  }
  static std::string Body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

  // The clients at `flooders`, in turn, fill their address's places for downloads that wait, on the listener at
  // `floodPort` or, if 0, on a listener of both IPv6 and IPv4 (which sees an IPv4 client as an IPv6 address that holds
  // it). Then on that listener `alike` is refused as busy, and `others` are served in their turn.
  void ExpectOneAddress(const std::vector<std::string>& flooders, uint16_t floodPort, const std::string& alike,
                        const std::vector<std::string>& others) {
    const uint16_t bothKinds = sockets.Serve(service, {.address = "::", .contentDir = dir / "content"});
    Downloads& downloads = service.GetDownloads();
    downloads.SetPaused(true);
    const auto waitFor = [&](size_t pieces) {
      for (int tries = 0; downloads.Waiting() < pieces && tries < 10'000; ++tries) std::this_thread::sleep_for(1ms);
      EXPECT_EQ(downloads.Waiting(), pieces);
    };
    const std::string get = Line("GET", "/Bundles/game/levels.bin");
    const auto ask = [&](const std::string& from, uint16_t at) {
      return Dial(from.find(':') == std::string::npos ? "127.0.0.1" : "::1", at ? at : bothKinds, get, 0, from);
    };
    std::vector<int> flood;
    for (size_t i = 0; i < Downloads::kMaxWaitingPerAddress; ++i) {
      flood.push_back(ask(flooders[i % flooders.size()], floodPort));
    }
    waitFor(Downloads::kMaxWaitingPerAddress);

    EXPECT_THAT(ReadToEnd(ask(alike, 0)), testing::StartsWith("HTTP/1.1 503")) << alike;
    std::vector<int> served;
    for (const std::string& other : others) served.push_back(ask(other, 0));
    waitFor(Downloads::kMaxWaitingPerAddress + others.size());
    downloads.SetPaused(false);
    for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(Body(ReadToEnd(served[i])), kFile) << others[i];
    for (const int socket : flood) close(socket);
  }

  // Writes a file of `size` bytes, each eight its own offset, as the game's music, and serves it over TLS too: the
  // file's bytes, and the TLS port.
  std::pair<std::string, uint16_t> ServeOverTls(int64_t size) {
    std::string file(size, '\0');
    for (int64_t at = 0; at < size; at += 8) std::memcpy(file.data() + at, &at, 8);
    std::ofstream(dir / "content/game/music.bin", std::ios::binary) << file;
    WriteCertificate(dir / "server.pem", "localhost");
    const uint16_t tlsPort = sockets.Serve(
        service,
        {.certificateChain = dir / "server.pem", .privateKey = dir / "server.pem", .contentDir = dir / "content"});
    return {std::move(file), tlsPort};
  }

  os::TempFolder dir;
  Service service{{.store = ":memory:", .contentDir = dir / "content"}};
  WebSockets sockets;
  uint16_t port = 0;
};

// The client's WebSocket transport tells the pieces of a large frame as they come, before the frame itself, so that a
// slow link that keeps bringing them is seen to be alive.
TEST_F(HostedContent, TheClientsTransportTellsThePiecesOfALargeFrameBeforeTheFrame) {
  std::ofstream(dir / "content/game/large.bin", std::ios::binary) << std::string(kContentPieceBytes, 'q');
  const auto mailbox = std::make_shared<Mailbox>();
  // It holds the client's connections.
  const Transport transport = WebSocketTransport(ServerUrl::Parse(fmt::format("ws://127.0.0.1:{}", port)), {});
  const auto peer = transport(mailbox);
  const Value hello = Value::Of({{"version", kProtocolVersion}, {"writer", "w"}, {"token", Value()}});
  peer->Send(Encode({.op = Request::Op::Hello, .id = 1, .args = hello}));
  peer->Send(
      Encode({.op = Request::Op::File, .id = 2, .args = Value::Of({{"name", "game/large.bin"}, {"offset", 0}})}));
  int parts = 0;
  std::optional<Answer> piece;
  while (!piece) {
    const auto taken = mailbox->Take(1, std::chrono::seconds(10));
    ASSERT_TRUE(taken && !taken->empty()) << "no answer";
    const Mail& mail = taken->front();
    ASSERT_FALSE(mail.isEnd) << mail.text;
    if (mail.isPart) ++parts;
    if (mail.isPart || mail.text.empty()) continue;
    for (Answer& answer : ParseAnswers(mail.text)) {
      if (answer.id == 2) piece = std::move(answer);
    }
  }
  ASSERT_FALSE(piece->error) << piece->error->what();
  EXPECT_EQ(FromBase64(piece->value["data"].AsString()).size(), static_cast<size_t>(kContentPieceBytes));
  EXPECT_GT(parts, 0);
  peer->Close();
}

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

// A file's name travels escaped in the URL, so that a space, "?", "#" or "%" in it, or a letter beyond ASCII, names
// the file and does not end the path or start a query. A "%" that no escape follows stays as it is, and an escaped
// way out of the folder is still refused.
TEST_F(HostedContent, AFileNameOfAnyLettersIsServedEscaped) {
  const std::vector<std::string> names = {"level 2.bin", "a?b#c.bin", "50%.bin", "100%41.bin", "zh/全优化.json"};
  for (const std::string& name : names) {
    std::filesystem::create_directories((dir / "content/game" / name).parent_path());
    std::ofstream(dir / "content/game" / name, std::ios::binary) << name;
    const std::string escaped = EscapeContentName("game/" + name);
    EXPECT_TRUE(std::ranges::all_of(escaped, [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~/%", c);
    })) << escaped;
    EXPECT_EQ(UnescapeContentName(escaped), "game/" + name);
    EXPECT_EQ(Body(Request("GET", "/Bundles/" + escaped)), name) << escaped;
  }
  EXPECT_EQ(EscapeContentName("game/level 2.bin"), "game/level%202.bin");
  EXPECT_EQ(Body(Request("GET", "/Bundles/game/50%.bin")), "50%.bin") << "as an older client asks for it";
  for (const char* outside : {"/Bundles/%2E%2E/secret.txt", "/Bundles/game%2F..%2F..%2Fsecret.txt"}) {
    EXPECT_THAT(Request("GET", outside), HasSubstr("HTTP/1.1 404")) << outside;
  }
}

// A build of the game from before names were escaped asks for a file by its name as it stands. Where that name, read
// back, names no file, it is the file meant: a name that holds "%20" or "%41" still reaches the older game. Where it
// does name one, the game that escapes is the one served as it meant. Neither reading reaches a name that no key may
// be, such as a hidden file's.
TEST_F(HostedContent, AnOlderGameStillGetsAFileWhoseNameHoldsAnEscape) {
  for (const char* name : {"a%20b.bin", "100%41.bin", "both%20.bin", "both .bin", ".hidden"}) {
    std::ofstream(dir / "content/game" / name, std::ios::binary) << name;
  }
  const struct {
    std::string target;
    std::string file;
  } cases[] = {
      {"/Bundles/game/a%20b.bin", "a%20b.bin"},       {"/Bundles/game/100%41.bin", "100%41.bin"},
      {"/Bundles/game/a%2520b.bin", "a%20b.bin"},     {"/Bundles/game/both%20.bin", "both .bin"},
      {"/Bundles/game/both%2520.bin", "both%20.bin"},
  };
  for (const auto& c : cases) {
    const std::string answer = Request("GET", c.target);
    EXPECT_THAT(answer, testing::StartsWith("HTTP/1.1 200")) << c.target;
    EXPECT_EQ(Body(answer), c.file) << c.target;
  }
  for (const char* refused : {"/Bundles/game/a%2520.bin", "/Bundles/game/.hidden", "/Bundles/game/%2Ehidden"}) {
    EXPECT_THAT(Request("GET", refused), HasSubstr("HTTP/1.1 404")) << refused;
  }
}

// A HEAD or a GET has no use for a body, nor the upgrade to a connection: one that comes with any is ended at its first
// byte, and never waits in the server's memory until the handshake's time runs out. An empty body is none.
TEST_F(HostedContent, ARequestThatCarriesABodyIsEndedAtItsFirstByteUnanswered) {
  const std::string upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\n";
  const struct {
    const char* name;
    std::string head;
  } cases[] = {
      {"a GET with a length", "GET /Bundles/game/levels.bin HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n"},
      {"a HEAD with a length", "HEAD /Bundles/game/levels.bin HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n"},
      {"a GET in chunks", "GET /Bundles/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n"},
      {"an upgrade", "GET / HTTP/1.1\r\nHost: x\r\n" + upgrade + "Content-Length: 1048576\r\n\r\n"},
  };
  const std::string body(64 << 10, 'x');
  for (const auto& [name, head] : cases) {
    const int socket = Open(head);
    send(socket, body.data(), body.size(), MSG_NOSIGNAL);
    const timeval patience{.tv_sec = 5};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(socket, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, got);
    EXPECT_TRUE(got == 0 || errno == ECONNRESET) << name << ": still open after 5 s";
    EXPECT_EQ(answer, "") << name;
    close(socket);
  }
  const std::string empty = Ask("GET /Bundles/game/levels.bin HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  EXPECT_THAT(empty, HasSubstr("HTTP/1.1 200"));
  EXPECT_EQ(Body(empty), kFile);
}

// A HEAD and a GET of one byte read no more of the file than they answer, and readers who stop reading hold none of
// it in the server's memory, however large it is, only their connections; a reader beside them still gets all that he
// asks for, and so does one of them who reads on.
TEST_F(HostedContent, AnAnswerReadsNoMoreThanItSendsAndAReaderWhoStopsHoldsNoneOfTheFile) {
  constexpr int64_t kSize = 64 << 20;
  constexpr int kStalledReaders = 8;
  // A connection's own state, far below a piece of the file.
  constexpr int64_t kHeldPerReader = 16 << 10;
  {
    std::ofstream large(dir / "content/game/music.bin", std::ios::binary);
    large.seekp(kSize - static_cast<int64_t>(kFile.size()));
    large << kFile;
  }
  const std::string target = "/Bundles/game/music.bin";
  const int64_t readBefore = BytesRead();
  EXPECT_THAT(Request("HEAD", target), HasSubstr(fmt::format("Content-Length: {}\r\n", kSize)));
  EXPECT_EQ(Body(Request("GET", target, "bytes=0-0")), std::string(1, '\0'));
  EXPECT_LT(BytesRead() - readBefore, 1 << 20);

  const int64_t heapBefore = HeapBytes();
  std::vector<int> stalled;
  for (int i = 0; i < kStalledReaders; ++i) {
    stalled.push_back(Open(Line("GET", target)));
    std::string head;
    char byte = 0;
    while (!head.ends_with("\r\n\r\n") && recv(stalled.back(), &byte, 1, 0) == 1) head += byte;
    EXPECT_THAT(head, HasSubstr(fmt::format("Content-Length: {}\r\n", kSize)));
  }
  const std::string tail = Body(Request("GET", target, fmt::format("bytes={}-", kSize - (1 << 20))));
  EXPECT_EQ(tail.size(), size_t{1} << 20);
  EXPECT_TRUE(tail.ends_with(kFile));
  EXPECT_LT(HeapBytes() - heapBefore - static_cast<int64_t>(tail.size()), kStalledReaders * kHeldPerReader)
      << "the file goes to the sockets as they drain, and none of it waits in the server";

  // One of them reads on, and gets the rest of the file whole.
  std::string rest;
  std::vector<char> buffer(1 << 16);
  for (ssize_t got; (got = recv(stalled.front(), buffer.data(), buffer.size(), 0)) > 0;)
    rest.append(buffer.data(), got);
  EXPECT_EQ(rest.size(), size_t{kSize});
  EXPECT_TRUE(rest.ends_with(kFile));
  for (const int socket : stalled) close(socket);
}

// A connection over TLS of the test's own, which trusts any certificate; its handshake is done once it is made.
class TlsReader {
 public:
  // A small `window` lets little lie between the server and the reader.
  TlsReader(uint16_t port, int window) {
    static SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
    socket = ::socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    tls = SSL_new(context);
    SSL_set_fd(tls, socket);
    EXPECT_EQ(SSL_connect(tls), 1);
  }
  TlsReader(const TlsReader&) = delete;
  ~TlsReader() {
    SSL_free(tls);
    close(socket);
  }

  void Send(const std::string& text) {
    EXPECT_EQ(SSL_write(tls, text.data(), static_cast<int>(text.size())), text.size());
  }
  std::string Head() {
    std::string head;
    char byte = 0;
    while (!head.ends_with("\r\n\r\n") && SSL_read(tls, &byte, 1) == 1) head += byte;
    return head;
  }
  // Up to `most` bytes, fewer only if the server closes the connection, with `pause` after each record.
  std::string Read(size_t most, std::chrono::milliseconds pause = {}) {
    std::string read;
    std::vector<char> buffer(kTlsRecord);
    while (read.size() < most) {
      const int got = SSL_read(tls, buffer.data(), static_cast<int>(std::min(buffer.size(), most - read.size())));
      if (got <= 0) break;
      read.append(buffer.data(), got);
      std::this_thread::sleep_for(pause);
    }
    return read;
  }
  std::string Rest() { return Read(SIZE_MAX); }

 private:
  static constexpr size_t kTlsRecord = 16 << 10;
  int socket = -1;
  SSL* tls = nullptr;
};

// Over TLS a piece of the file must be encrypted in the server before it goes; it goes a record at a time, and is let
// go once the socket takes no more, so readers who stop reading hold little more than their connections. One of them
// who reads on gets every byte in its place, the rest of each piece read again as the socket drains.
TEST_F(HostedContent, OverTlsAReaderWhoStopsHoldsNoPieceOfTheFile) {
  constexpr int64_t kSize = 16 << 20;
  constexpr int kStalledReaders = 8;
  constexpr int kWindow = 4096;
  // Both ends' TLS state of a connection, some 170 KiB, and less than half a piece more.
  constexpr int64_t kHeldPerReader = 232 << 10;
  const auto [file, tlsPort] = ServeOverTls(kSize);

  const int64_t heapBefore = HeapBytes();
  std::list<TlsReader> stalled;
  for (int i = 0; i < kStalledReaders; ++i) {
    stalled.emplace_back(tlsPort, kWindow);
    stalled.back().Send(Line("GET", "/Bundles/game/music.bin"));
    EXPECT_THAT(stalled.back().Head(), HasSubstr(fmt::format("Content-Length: {}\r\n", kSize)));
  }
  // While the system grows the sockets' buffers, a piece goes out now and then to fill them, and what the readers hold
  // rises by it for a moment: the check reads the moment that ended the wait, not a later one.
  const auto held = [&] { return (HeapBytes() - heapBefore) / kStalledReaders; };
  int64_t perReader = held();
  for (int tries = 0; tries < 1'000'000 && perReader >= kHeldPerReader; ++tries) {
    std::this_thread::yield();
    perReader = held();
  }
  EXPECT_LT(perReader, kHeldPerReader) << "bytes for each reader";

  const std::string rest = stalled.front().Rest();
  ASSERT_EQ(rest.size(), file.size());
  EXPECT_TRUE(rest == file) << "every byte in its place";
}

// A reader over TLS who reads on slowly, once the socket is full, takes a record at a time, so that no whole piece
// leaves at once; each record that it takes gives it the handshake's time again, and it gets the whole file however
// long that takes.
TEST_F(HostedContent, OverTlsAReaderWhoReadsSlowlyGetsTheWholeFile) {
  constexpr int64_t kSize = 16 << 20;
  const auto [file, tlsPort] = ServeOverTls(kSize);

  TlsReader slow(tlsPort, 4096);
  slow.Send(Line("GET", "/Bundles/game/music.bin"));
  EXPECT_THAT(slow.Head(), HasSubstr(fmt::format("Content-Length: {}\r\n", kSize)));
  std::this_thread::sleep_for(1s);
  // Some 80 KiB a second, for longer than the handshake's time.
  std::string got = slow.Read(1 << 20, 200ms);
  got += slow.Rest();
  ASSERT_EQ(got.size(), file.size());
  EXPECT_TRUE(got == file) << "every byte in its place";
}

// A file that has shrunk since its answer began, before any of it has gone, is answered as the server's failure and
// not as a whole file that the reader finds short: whether its first piece is cut or only a later one.
TEST_F(HostedContent, AFileThatCannotBeReadBeforeAnyOfItGoesIsAnsweredAsAFailure) {
  constexpr int64_t kLarge = 1 << 20;
  {
    std::ofstream large(dir / "content/game/music.bin", std::ios::binary);
    large.seekp(kLarge - 1);
    large << 'x';
  }
  const struct {
    const char* name;
    int64_t shrunkTo;
  } cases[] = {{"levels.bin", 10}, {"music.bin", kLarge / 2}};
  Downloads& downloads = service.GetDownloads();
  for (const auto& [name, shrunkTo] : cases) {
    downloads.SetPaused(true);
    const int socket = Open(Line("GET", fmt::format("/Bundles/game/{}", name)));
    // The server has opened the file, and its first piece waits for its turn.
    for (int tries = 0; tries < 1'000'000 && downloads.Waiting() == 0; ++tries) std::this_thread::yield();
    ASSERT_EQ(downloads.Waiting(), 1u) << name;
    std::filesystem::resize_file(dir / "content/game" / name, shrunkTo);
    downloads.SetPaused(false);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    close(socket);
    const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
    EXPECT_THAT(head, HasSubstr("HTTP/1.1 500")) << name;
    EXPECT_THAT(head, HasSubstr("Content-Length: 0\r\n")) << name;
    EXPECT_EQ(Body(answer), "") << name;
  }
}

// Holds every descriptor that this process may open but `spare`, for as long as it lives.
class SpareDescriptors {
 public:
  explicit SpareDescriptors(int spare) {
    // A bound of our own, so that filling it is quick whatever the system allows.
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit fewer = before;
    fewer.rlim_cur = std::min<rlim_t>(before.rlim_cur, 1024);
    setrlimit(RLIMIT_NOFILE, &fewer);
    for (int held; (held = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(held);
    for (int i = 0; i < spare && !taken.empty(); ++i) {
      ::close(taken.back());
      taken.pop_back();
    }
  }
  SpareDescriptors(const SpareDescriptors&) = delete;
  ~SpareDescriptors() {
    for (const int held : taken) ::close(held);
    setrlimit(RLIMIT_NOFILE, &before);
  }

 private:
  rlimit before{};
  std::vector<int> taken;
};

// A server out of descriptors says that it is busy, before any byte of the body, whether it cannot open the file or
// cannot copy the connection's socket for the downloads' thread: never a file that is not there, nor an answer that
// stops as if its reader had gone. The test's own connection and the server's end of it take one each. The same holds
// for a file found by its name as an older game asks for it, once the name read back has named none.
TEST_F(HostedContent, AServerOutOfDescriptorsAnswersThatItIsBusyBeforeAnyOfTheFile) {
  std::ofstream(dir / "content/game/a%20b.bin", std::ios::binary) << kFile;
  const struct {
    int spare;
    const char* status;
    std::string body;
  } cases[] = {{2, "HTTP/1.1 503", ""}, {3, "HTTP/1.1 503", ""}, {4, "HTTP/1.1 200", kFile}};
  for (const char* target : {"/Bundles/game/levels.bin", "/Bundles/game/a%20b.bin"}) {
    for (const auto& [spare, status, body] : cases) {
      std::string answer;
      {
        const SpareDescriptors few(spare);
        answer = Request("GET", target);
      }
      ASSERT_THAT(answer, testing::StartsWith(status)) << target << ", " << spare << " spare";
      EXPECT_EQ(Body(answer), body) << target << ", " << spare << " spare";
      if (body.empty()) EXPECT_THAT(answer, HasSubstr("Retry-After: 1\r\n")) << target << ", " << spare << " spare";
    }
  }
}

// Sockets that this thread makes from now on are in a network of their own, where the test may give the loopback
// interface any address; the thread's own network comes back at the end. Making one takes the right to.
class PrivateNetwork {
 public:
  explicit PrivateNetwork(const std::vector<std::string>& addresses) : own(open("/proc/self/ns/net", O_RDONLY)) {
    if (own < 0 || unshare(CLONE_NEWNET) != 0) return;
    isMade = true;
    std::string command = "ip link set lo up";
    for (const std::string& address : addresses) command += " && ip -6 addr add " + address + "/128 dev lo nodad";
    isMade = std::system(command.c_str()) == 0;
  }
  ~PrivateNetwork() {
    if (own >= 0) setns(own, CLONE_NEWNET);
    if (own >= 0) close(own);
  }
  bool IsMade() const { return isMade; }

 private:
  int own;
  bool isMade = false;
};

// Over HTTP too a client counts by its address as the limits of one address see it: an IPv4 client that comes to a
// listener of both kinds, which sees it as an IPv6 address that holds the IPv4 one, is the same client as over IPv4,
// and the loopback ::1 and the next IPv4 address are others.
TEST_F(HostedContent, AnIpv4ClientThatComesOverIpv6DownloadsAsItsIpv4Address) {
  ExpectOneAddress({"127.0.0.2"}, port, "127.0.0.2", {"127.0.0.3", "::1"});
}

// A host may take a fresh address of its /64 for each connection, so all of them count as one.
TEST_F(HostedContent, TheClientsOfOneIpv6NetworkDownloadAsOneAddress) {
  const std::string network = "2001:db8:1:2:";
  const PrivateNetwork addresses({network + ":1", network + ":2", network + "ffff:ffff:ffff:ffff", "2001:db8:1:3::1"});
  if (!addresses.IsMade()) GTEST_SKIP() << "a network of its own takes the right to make one";
  ExpectOneAddress({network + ":1", network + ":2"}, 0, network + "ffff:ffff:ffff:ffff", {"2001:db8:1:3::1", "::1"});
}

// A WebSocket connection of the test's own, on a socket that has sent the upgrade, which asks for the remote switches
// and reads only when told to.
class UnreadConnection {
 public:
  static constexpr std::string_view kUpgrade =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

  UnreadConnection(int socket, const std::string& from) : socket(socket) {
    std::string head;
    for (char byte = 0; !head.ends_with("\r\n\r\n") && recv(socket, &byte, 1, 0) == 1;) head += byte;
    EXPECT_THAT(head, testing::StartsWith("HTTP/1.1 101")) << from;
    // A client's frame is masked; a mask of zeros leaves the text as it is.
    const std::string request = Encode({.op = Request::Op::Config, .id = 1});
    std::string frame{'\x81', static_cast<char>(0x80 | request.size()), 0, 0, 0, 0};
    frame += request;
    EXPECT_LT(request.size(), 126u);
    EXPECT_EQ(send(socket, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
  }
  UnreadConnection(const UnreadConnection&) = delete;
  ~UnreadConnection() { Close(); }

  // Once the answer has begun to come.
  void AwaitAnswer() const {
    pollfd readable{.fd = socket, .events = POLLIN};
    EXPECT_EQ(poll(&readable, 1, 10'000), 1);
  }
  // The answer, or nothing if the server closes the connection first.
  std::optional<Answer> Read() const {
    const auto take = [this](size_t bytes) {
      std::string read(bytes, '\0');
      for (size_t at = 0; at < bytes;) {
        const ssize_t got = recv(socket, read.data() + at, bytes - at, 0);
        if (got <= 0) return std::optional<std::string>();
        at += static_cast<size_t>(got);
      }
      return std::optional(std::move(read));
    };
    const auto head = take(2);
    if (!head) return std::nullopt;
    uint64_t length = static_cast<uint8_t>((*head)[1]) & 0x7f;
    if (length >= 126) {
      const auto extended = take(length == 126 ? 2 : 8);
      if (!extended) return std::nullopt;
      length = 0;
      for (const char byte : *extended) length = length << 8 | static_cast<uint8_t>(byte);
    }
    const auto text = take(length);
    if (!text) return std::nullopt;
    return ParseAnswers(*text).at(0);
  }
  void Close() {
    if (socket >= 0) close(std::exchange(socket, -1));
  }

 private:
  int socket = -1;
};

constexpr size_t kLargeSwitchBytes = 8 << 20;

bool IsWhole(const std::optional<Answer>& answer) {
  return answer && !answer->error && answer->value["large"].AsString().size() == kLargeSwitchBytes;
}

class UnreadAnswers : public HostedContent {
 protected:
  UnreadAnswers() {
    service.Set("remoteConfig/large", std::string(kLargeSwitchBytes, 's'));
    cappedPort = sockets.Serve(service, {.unsentBytesPerAddress = kLargeSwitchBytes * 3 / 2});
  }
  // With a small window, so that little lies between the server and the reader.
  std::unique_ptr<UnreadConnection> Connect(const std::string& from) const {
    return std::make_unique<UnreadConnection>(
        Dial("127.0.0.1", cappedPort, std::string(UnreadConnection::kUpgrade), 4096, from), from);
  }
  uint16_t cappedPort = 0;
};

// Each answer is more than the system's buffers hold, so a connection that reads none keeps it unsent in the server.
// What the connections of one address leave unsent is bounded together, so that a client that opens many and reads
// none holds no more than that: the one that would take them past it is closed, while another address is answered.
// What leaves, or the connection that ends, gives its room back.
TEST_F(UnreadAnswers, TheConnectionsOfOneAddressHoldOnlySoMuchUnsent) {
  const auto holding = Connect("127.0.0.1");
  holding->AwaitAnswer();
  EXPECT_FALSE(Connect("127.0.0.1")->Read()) << "closed: its answer would pass the bound";
  EXPECT_TRUE(IsWhole(Connect("127.0.0.2")->Read())) << "another address";
  EXPECT_TRUE(IsWhole(holding->Read())) << "the connection that came first keeps its answer";
  EXPECT_TRUE(IsWhole(Connect("127.0.0.1")->Read())) << "once the answer has left";

  const auto ending = Connect("127.0.0.1");
  ending->AwaitAnswer();
  ending->Close();
  bool isAnswered = false;
  for (int tries = 0; !isAnswered && tries < 100; ++tries) {
    isAnswered = IsWhole(Connect("127.0.0.1")->Read());
    if (!isAnswered) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(isAnswered) << "once the connection that held it has ended";
}

class ServedDownloads : public testing::Test {
 protected:
  ServedDownloads() {
    std::filesystem::create_directories(dir / "content/game");
    std::ofstream(dir / "content/game/levels.bin", std::ios::binary) << kFile;
    downloads.SetPaused(true);
  }

  std::shared_ptr<TestPeer> Connect(const std::string& address, Service::ConnectionId& id) {
    auto peer = std::make_shared<TestPeer>(address);
    id = peer->Greet(service);
    return peer;
  }
  void AskForPiece(Service::ConnectionId id, int64_t request, int64_t offset) {
    service.Receive(id, Encode(Request{.op = Request::Op::File,
                                       .id = request,
                                       .args = Value::Of({{"name", "game/levels.bin"}, {"offset", offset}})}));
  }

  os::TempFolder dir;
  Service service{{.store = ":memory:", .contentDir = dir / "content", .everyoneIsDeveloper = true}};
  Downloads& downloads = service.GetDownloads();
};

// Downloads are read on a thread of their own, so a write is acknowledged while they wait; and a connection that has
// not taken the pieces it was sent gets no more until it does.
TEST_F(ServedDownloads, AWriteIsAcknowledgedWhileDownloadsWaitAndAConnectionHoldsTwoPiecesAtMost) {
  Service::ConnectionId id = 0;
  const auto peer = Connect("192.0.2.1", id);
  for (int64_t piece = 0; piece < 3; ++piece) AskForPiece(id, 2 + piece, piece * 400);
  service.Receive(id, Encode(Request{.op = Request::Op::Write,
                                     .id = 5,
                                     .args = Value::Of({{"oldest", 5}}),
                                     .changes = {{Path("users/ann/coins"), 10}}}));
  EXPECT_FALSE(peer->Await(5).error);
  EXPECT_FALSE(peer->Has(2));

  EXPECT_TRUE(downloads.RunNext());
  EXPECT_TRUE(downloads.RunNext());
  EXPECT_FALSE(downloads.RunNext()) << "two pieces are out";
  EXPECT_EQ(peer->Await(2).value["size"], Value(1000));
  EXPECT_EQ(FromBase64(peer->Await(3).value["data"].AsString()), kFile.substr(400));
  peer->LetGoOfOne();
  EXPECT_TRUE(downloads.RunNext());
  EXPECT_EQ(FromBase64(peer->Await(4).value["data"].AsString()), kFile.substr(800));
}

// Past its bound an address is refused at once, and another address is served in its turn.
TEST_F(ServedDownloads, AnAddressHasOnlySoManyPiecesWaiting) {
  Service::ConnectionId flooding = 0;
  const auto flood = Connect("192.0.2.1", flooding);
  const auto last = static_cast<int64_t>(Downloads::kMaxWaitingPerAddress) + 2;
  for (int64_t request = 2; request <= last; ++request) AskForPiece(flooding, request, 0);
  const Answer refused = flood->Await(last);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->Code(), ErrorCode::Busy);
  EXPECT_STREQ(refused.error->what(), kDownloadsBusyMessage);
  EXPECT_FALSE(flood->Has(last - 1));

  Service::ConnectionId honest = 0;
  const auto player = Connect("192.0.2.2", honest);
  AskForPiece(honest, 2, 0);
  downloads.SetPaused(false);
  EXPECT_EQ(FromBase64(player->Await(2).value["data"].AsString()), kFile);
}

TEST(Downloads, AddressesTakeTurnsAndWithinOneItsConnections) {
  Downloads downloads;
  downloads.SetPaused(true);
  std::vector<std::string> order;
  const auto task = [&](std::string name) { return [&order, name](Downloads::Receipt) { order.push_back(name); }; };
  const uint64_t first = downloads.NewConnection();
  const uint64_t second = downloads.NewConnection();
  const uint64_t other = downloads.NewConnection();
  for (int i = 0; i < 3; ++i) downloads.Submit("10.0.0.1", first, task("first"));
  downloads.Submit("10.0.0.1", second, task("second"));
  for (int i = 0; i < 2; ++i) downloads.Submit("10.0.0.2", other, task("other"));
  const uint64_t gone = downloads.NewConnection();
  downloads.Submit("10.0.0.3", gone, task("gone"));
  downloads.Forget(gone);
  while (downloads.RunNext()) {
  }
  EXPECT_EQ(order, (std::vector<std::string>{"first", "other", "second", "other", "first", "first"}));
}

TEST(Downloads, AnAddressHasOnlySoManyPiecesOut) {
  Downloads downloads;
  downloads.SetPaused(true);
  std::vector<Downloads::Receipt> held;
  std::map<uint64_t, int> started;
  std::vector<uint64_t> connections;
  for (int i = 0; i < 12; ++i) {
    connections.push_back(downloads.NewConnection());
    for (int piece = 0; piece < 3; ++piece) {
      downloads.Submit("10.0.0.1", connections.back(),
                       [&, connection = connections.back()](Downloads::Receipt receipt) {
                         ++started[connection];
                         held.push_back(std::move(receipt));
                       });
    }
  }
  while (downloads.RunNext()) {
  }
  EXPECT_EQ(held.size(), Downloads::kMaxPiecesOutPerAddress);
  for (const auto& [connection, count] : started)
    EXPECT_LE(count, static_cast<int>(Downloads::kMaxPiecesOutPerConnection));
  held.clear();
  while (downloads.RunNext()) {
  }
  EXPECT_EQ(held.size(), Downloads::kMaxPiecesOutPerAddress) << "the places come back with the receipts";
}

}  // namespace
}  // namespace zembrel::realtime
