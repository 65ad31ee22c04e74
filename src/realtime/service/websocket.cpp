// The only file that includes Asio and Beast, which are slow to compile.
#include "realtime/service/websocket.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "realtime/model/protocol.h"
#include "realtime/service/client_address.h"
#include "realtime/service/content.h"
#include "realtime/service/downloads.h"

namespace zembrel::realtime {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using Tcp = asio::ip::tcp;
using Failure = boost::system::error_code;
using namespace std::chrono_literals;

struct Limits {
  std::chrono::seconds handshake;
  // A ping goes out after half of this.
  std::chrono::seconds silence;
  size_t frameBytes;
  // A peer that lets more than this pile up, besides the largest frame, has stopped reading.
  size_t backlogBytes;
  // Reading pauses while so many frames wait for the service.
  size_t unhandledFrames;
  // What all the connections of one address may leave unsent, their largest frames included.
  size_t backlogBytesPerAddress;
};
constexpr Limits kServerLimits{10s, 60s, kMaxRequestBytes, 4 << 20, 32, SIZE_MAX};
constexpr Limits kClientLimits{4s, 20s, 64 << 20, SIZE_MAX, SIZE_MAX, SIZE_MAX};
constexpr size_t kKeptBufferBytes = 4096;
// Of a content file's body over HTTP, read and sent a piece at a time, one piece out per connection.
constexpr int64_t kHttpPieceBytes = 128 * 1024;
// The most that one TLS record holds.
constexpr size_t kTlsRecordBytes = 16 * 1024;
constexpr std::chrono::milliseconds kAcceptPause = 100ms;

// The bytes that wait unsent on all the connections of one address, which may be served by different threads.
struct AddressBacklog {
  std::atomic<size_t> bytes = 0;
};

// One count for each address that has connections, dropped with its last one.
class AddressBacklogs : public std::enable_shared_from_this<AddressBacklogs> {
 public:
  std::shared_ptr<AddressBacklog> Of(const std::string& address) {
    const std::lock_guard lock(mutex);
    std::weak_ptr<AddressBacklog>& entry = counts[address];
    if (auto count = entry.lock()) return count;
    auto count =
        std::shared_ptr<AddressBacklog>(new AddressBacklog, [all = shared_from_this(), address](AddressBacklog* gone) {
          delete gone;
          const std::lock_guard lock(all->mutex);
          const auto found = all->counts.find(address);
          if (found != all->counts.end() && found->second.expired()) all->counts.erase(found);
        });
    entry = count;
    return count;
  }

 private:
  std::mutex mutex;
  std::unordered_map<std::string, std::weak_ptr<AddressBacklog>> counts;
};

// What a server's connection needs to answer plain HTTP requests of content files.
struct ContentServing {
  std::filesystem::path folder;
  Downloads* downloads = nullptr;
  std::string address;
  // Counts what waits unsent on the address's connections; none for a connection that the process dials.
  std::shared_ptr<AddressBacklog> backlog;
};

// One connection. Only the thread of its loop touches it.
class Session : public std::enable_shared_from_this<Session> {
 public:
  using Registry = std::unordered_set<std::shared_ptr<Session>>;

  Session(std::shared_ptr<asio::io_context> io, Registry& registry, const Limits& limits, ContentServing content = {})
      : limits(limits), content(std::move(content)), io(io), registry(registry), deadline(*io), resolver(*io) {}
  virtual ~Session() = default;

  void Accept(WebSockets::Events handlers) {
    Begin(std::move(handlers));
    Handshake(nullptr);
  }

  void Dial(const ServerUrl& url, WebSockets::Events handlers) {
    Begin(std::move(handlers));
    resolver.async_resolve(url.host, url.port, [this, url, self = shared_from_this()](Failure failure, auto endpoints) {
      if (Failed(failure)) return;
      asio::async_connect(Socket(), endpoints, [this, url, self](Failure failure, const Tcp::endpoint&) {
        if (!Failed(failure)) Handshake(&url);
      });
    });
  }

  // `receipt` is let go once the frame has left, or the connection has ended.
  void Send(std::string frame, std::shared_ptr<void> receipt = {}) {
    if (isEnded || isClosing) return;
    if (backlog.empty()) largestFrameBytes = 0;
    if (backlogBytes > largestFrameBytes && backlogBytes - largestFrameBytes > limits.backlogBytes) {
      return End("The peer has stopped reading");
    }
    // Else a client that opens many connections and reads none would hold a backlog on each.
    if (const auto& all = content.backlog;
        all && all->bytes.fetch_add(frame.size()) + frame.size() > limits.backlogBytesPerAddress) {
      all->bytes.fetch_sub(frame.size());
      return End("The connections from this address have stopped reading");
    }
    largestFrameBytes = std::max(largestFrameBytes, frame.size());
    backlogBytes += frame.size();
    backlog.push_back({std::move(frame), std::move(receipt)});
    if (isOpen && backlog.size() == 1) WriteNext();
  }

  void Close() {
    if (!isOpen) return End("Closed");
    if (isEnded || std::exchange(isClosing, true)) return;
    ArmDeadline();
    if (backlog.empty()) WriteNext();
  }

  // From any thread. Only the frame that takes the count down from the limit posts to the loop, so that a handled
  // frame costs the connection's thread no wake-up of its own unless reading had paused for it.
  void FrameHandled() {
    if (unhandledFrames.fetch_sub(1) != limits.unhandledFrames) return;
    if (const auto loop = io.lock()) {
      asio::post(*loop, [self = shared_from_this()] {
        if (!self->isEnded) self->ReadNext();
      });
    }
  }

  void End(const std::string& reason) {
    if (std::exchange(isEnded, true)) return;
    const auto self = shared_from_this();
    Failure ignored;
    Socket().close(ignored);
    deadline.cancel();
    resolver.cancel();
    // A write may still use its frame until it hears of the close.
    for (Outgoing& outgoing : backlog) outgoing.receipt.reset();
    // No write's handler goes on once the connection has ended, so none takes its frame from the count.
    if (content.backlog) content.backlog->bytes.fetch_sub(backlogBytes);
    if (downloader != 0) content.downloads->Forget(downloader);
    OnEnd();
    registry.erase(self);
    if (const auto closed = std::exchange(events, {}).closed) closed(reason);
  }

 protected:
  using Step = std::function<void(Failure)>;

  virtual Tcp::socket& Socket() = 0;
  // As a client if there is a `url`.
  virtual void StartHandshake(const ServerUrl* url, Step done) = 0;
  // Calls `part`, when set, for each piece of the frame that comes before its last.
  virtual void StartRead(beast::flat_buffer& buffer, std::function<void()> part, Step done) = 0;
  virtual void StartWrite(const std::string& frame, Step done) = 0;
  virtual void StartClose(Step done) = 0;

  // Lets go of what the connection holds beside its backlog.
  virtual void OnEnd() {}

  // Ends the connection unless it is armed again, or done, within the handshake's time.
  void ArmDeadline() {
    deadline.expires_after(limits.handshake);
    deadline.async_wait([self = shared_from_this()](Failure cancelled) {
      if (!cancelled) self->End("The connection timed out");
    });
  }

  bool Failed(Failure failure) {
    if (failure) End(failure.message());
    return isEnded;
  }

  const Limits limits;
  const ContentServing content;
  // Not held: what waits in the loop holds the session.
  const std::weak_ptr<asio::io_context> io;
  // Its name among the downloads, once it has asked for a piece.
  uint64_t downloader = 0;
  bool isEnded = false;

 private:
  struct Outgoing {
    std::string frame;
    std::shared_ptr<void> receipt;
  };

  void Begin(WebSockets::Events handlers) {
    events = std::move(handlers);
    registry.insert(shared_from_this());
    ArmDeadline();
  }

  Step Then(void (Session::*next)()) {
    return [self = shared_from_this(), next](Failure failure) {
      if (!self->Failed(failure)) (*self.*next)();
    };
  }

  void Handshake(const ServerUrl* url) {
    Failure ignored;
    Socket().set_option(Tcp::no_delay(true), ignored);
    StartHandshake(url, Then(&Session::OnOpen));
  }

  void OnOpen() {
    isOpen = true;
    deadline.cancel();
    ReadNext();
    WriteNext();
  }

  void ReadNext() { StartRead(incoming, events.part, Then(&Session::OnRead)); }

  void OnRead() {
    std::string frame = beast::buffers_to_string(incoming.data());
    incoming.clear();
    if (incoming.capacity() > kKeptBufferBytes) incoming.shrink_to_fit();
    if (unhandledFrames.fetch_add(1) + 1 < limits.unhandledFrames) ReadNext();
    if (!isClosing) events.frame(std::move(frame));
  }

  void WriteNext() {
    if (!backlog.empty()) {
      StartWrite(backlog.front().frame, Then(&Session::OnWritten));
    } else if (isClosing) {
      StartClose([self = shared_from_this()](Failure) { self->End("Closed"); });
    }
  }

  void OnWritten() {
    backlogBytes -= backlog.front().frame.size();
    if (content.backlog) content.backlog->bytes.fetch_sub(backlog.front().frame.size());
    backlog.pop_front();
    WriteNext();
  }

  Registry& registry;
  WebSockets::Events events;
  asio::steady_timer deadline;
  Tcp::resolver resolver;
  beast::flat_buffer incoming;
  std::list<Outgoing> backlog;
  size_t backlogBytes = 0;
  // Since the backlog was last empty.
  size_t largestFrameBytes = 0;
  // Read and not yet handled by the service, which hands them back from its own threads.
  std::atomic<size_t> unhandledFrames = 0;
  bool isOpen = false;
  bool isClosing = false;
};

// A descriptor of its own, closed with the last hold of it.
struct Descriptor {
  explicit Descriptor(int value) : value(value) {}
  Descriptor(const Descriptor&) = delete;
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
  const int value;
};

template <class Transport>
class StreamSession final : public Session {
  static constexpr bool kIsPlain = std::is_same_v<Transport, Tcp::socket>;

 public:
  template <class... Arguments>
  StreamSession(std::shared_ptr<asio::io_context> io, Registry& registry, const Limits& limits, ContentServing content,
                Arguments&&... arguments)
      : Session(std::move(io), registry, limits, std::move(content)), stream(std::forward<Arguments>(arguments)...) {
    stream.set_option(beast::websocket::stream_base::timeout{limits.handshake, limits.silence, true});
    stream.read_message_max(limits.frameBytes);
    stream.auto_fragment(false);
  }

 private:
  Tcp::socket& Socket() override { return beast::get_lowest_layer(stream); }

  void StartHandshake(const ServerUrl* url, Step done) override {
    auto upgrade = [this, url = url ? std::optional(*url) : std::nullopt, done](Failure failure) {
      if (failure) return done(failure);
      if (!url) return ReadRequest(done);
      const bool isIpv6 = url->host.find(':') != std::string::npos;
      stream.async_handshake((isIpv6 ? "[" + url->host + "]" : url->host) + ":" + url->port, url->target, done);
    };
    if constexpr (std::is_same_v<Transport, Tcp::socket>) {
      upgrade({});
    } else {
      Transport& tls = stream.next_layer();
      if (url) {
        SSL_set_tlsext_host_name(tls.native_handle(), url->host.c_str());
        tls.set_verify_mode(ssl::verify_peer);
        tls.set_verify_callback(ssl::host_name_verification(url->host));
      }
      tls.async_handshake(url ? ssl::stream_base::client : ssl::stream_base::server, Step(upgrade));
    }
  }

  // A WebSocket upgrade goes on to the handshake; any other request is one for a content file.
  void ReadRequest(Step done) {
    http::async_read(stream.next_layer(), handshakeBuffer, request, [this, done](Failure failure, size_t) {
      if (failure) return done(failure);
      if (beast::websocket::is_upgrade(request)) return stream.async_accept(request, done);
      AnswerContent(done);
    });
  }

  // The body goes a piece at a time, each read on the downloads' thread when the connection's turn comes, so that the
  // connection holds at most one piece however large the file and however slowly it is read; over plain TCP it holds
  // none, since the piece goes from the file into the socket as it drains, and over TLS none once the socket takes
  // no more. A HEAD, and a GET of a part, read no more than they answer. Whatever of it leaves, over TLS a record,
  // gives the reader the handshake's time again for the rest.
  void AnswerContent(Step done) {
    answered = std::move(done);
    reply = content.folder.empty() ? ContentReply{.status = 404}
                                   : AnswerContentRequest(content.folder, request.method_string(), request.target(),
                                                          request[http::field::range]);
    const bool hasBody = reply.file && request.method() == http::verb::get && reply.contentLength > 0;
    if (hasBody && AskForPiece()) return;
    if (hasBody) reply = ContentReply{.status = 503};
    WriteHeader([this](Failure failure) { Finish(failure ? failure : Failure(http::error::end_of_stream)); });
  }

  bool AskForPiece() {
    if (downloader == 0) downloader = content.downloads->NewConnection();
    const int64_t length = std::min(kHttpPieceBytes, reply.contentLength - sent);
    if constexpr (kIsPlain) return AskToSendPiece(length);
    return content.downloads->Submit(
        content.address, downloader,
        [file = reply.file, at = reply.offset + sent, length, io = io.lock(),
         self = weak_from_this()](Downloads::Receipt receipt) {
          std::optional<std::string> piece;
          try {
            piece = file->Read(at, length);
          } catch (const Error&) {
          }
          asio::post(*io, [self, piece = std::move(piece), receipt = std::move(receipt)]() mutable {
            if (const auto session = self.lock()) {
              static_cast<StreamSession&>(*session).WritePiece(std::move(piece), std::move(receipt));
            }
          });
        });
  }

  // What one turn of the downloads' thread sent into the socket.
  struct Sending {
    size_t headerBytes = 0;
    int64_t bodyBytes = 0;
    std::optional<ErrorCode> failure;
  };

  // The downloads' thread writes the header, and then the piece straight from the file, into a copy of the socket's
  // descriptor, which stays open while it does even if the connection ends meanwhile. False, as for a busy address,
  // when no copy can be made: that is before anything has gone, so the answer can still say that the server is busy.
  bool AskToSendPiece(int64_t length) {
    if (!descriptor) {
      const int copy = ::dup(Socket().native_handle());
      if (copy < 0) return false;
      Failure ignored;
      Socket().non_blocking(true, ignored);
      descriptor = std::make_shared<Descriptor>(copy);
      unsentHeader = HeaderText();
    }
    return content.downloads->Submit(
        content.address, downloader,
        [to = descriptor, file = reply.file, at = reply.offset + sent, length, header = unsentHeader,
         isFirst = !hasHeaderStarted, end = reply.offset + reply.contentLength, io = io.lock(),
         self = weak_from_this()](Downloads::Receipt receipt) {
          Sending sending;
          try {
            // While nothing has gone, a file that has shrunk can still be answered as the server's failure.
            if (isFirst && !file->StillReaches(end)) throw Error(ErrorCode::Storage, "The file has shrunk");
            sending.headerBytes = SendNow(to->value, header);
            if (sending.headerBytes == header.size()) sending.bodyBytes = file->SendTo(to->value, at, length);
          } catch (const Error& error) {
            sending.failure = error.Code();
          }
          asio::post(*io, [self, sending, length, receipt = std::move(receipt)] {
            if (const auto session = self.lock()) static_cast<StreamSession&>(*session).OnSent(sending, length);
          });
        });
  }

  void OnSent(const Sending& sending, int64_t length) {
    if (isEnded) return;
    if (sending.failure == ErrorCode::Offline) return End("The reader has gone");
    if (sending.failure && !hasHeaderStarted && sending.headerBytes == 0) {
      reply = ContentReply{.status = 500};
      return WriteHeader([this](Failure failure) { Finish(failure ? failure : Failure(http::error::end_of_stream)); });
    }
    if (sending.failure) return End("A content file cannot be read");
    hasHeaderStarted = hasHeaderStarted || sending.headerBytes > 0;
    unsentHeader.erase(0, sending.headerBytes);
    isHeaderSent = unsentHeader.empty();
    sent += sending.bodyBytes;
    if (sending.headerBytes > 0 || sending.bodyBytes > 0) ArmDeadline();
    if (sent == reply.contentLength) return Finish(http::error::end_of_stream);
    if (isHeaderSent && sending.bodyBytes == length) {
      if (!AskForPiece()) End(kDownloadsBusyMessage);
      return;
    }
    Socket().async_wait(Tcp::socket::wait_write, [this, self = shared_from_this()](Failure failure) {
      if (failure) return Finish(failure);
      if (!AskForPiece()) End(kDownloadsBusyMessage);
    });
  }

  // As much of `bytes` as a non-blocking socket takes now. Throws Error(Offline) if its reader has gone.
  static size_t SendNow(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t went = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (went < 0 && errno == EINTR) continue;
      if (went < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (went <= 0) throw Error(ErrorCode::Offline, "The reader has gone");
      sent += static_cast<size_t>(went);
    }
    return sent;
  }

  void WritePiece(std::optional<std::string> piece, Downloads::Receipt receipt) {
    if (isEnded) return;
    if (!piece && isHeaderSent) return End("A content file cannot be read");
    if (!piece) {
      reply = ContentReply{.status = 500};
      return WriteHeader([this](Failure failure) { Finish(failure ? failure : Failure(http::error::end_of_stream)); });
    }
    held = std::move(*piece);
    heldFrom = 0;
    heldReceipt = std::move(receipt);
    if (isHeaderSent) return WriteRecord();
    WriteHeader([this](Failure failure) {
      if (failure) return Finish(failure);
      WriteRecord();
    });
  }

  // The piece goes out a TLS record at a time, and is let go once the socket takes no more: a reader who has stopped
  // holds none of it, and its rest is read again when the socket drains. A socket that can be written to has room for
  // a third of its buffer at least, so the record that goes then does not wait.
  void WriteRecord() {
    pollfd socket{.fd = Socket().native_handle(), .events = POLLOUT};
    if (heldFrom > 0 && poll(&socket, 1, 0) == 0) {
      LetGoOfPiece();
      return Socket().async_wait(Tcp::socket::wait_write, [this, self = shared_from_this()](Failure failure) {
        if (failure) return Finish(failure);
        if (!AskForPiece()) End(kDownloadsBusyMessage);
      });
    }
    const size_t length = std::min(kTlsRecordBytes, held.size() - heldFrom);
    asio::async_write(stream.next_layer(), asio::buffer(held.data() + heldFrom, length),
                      [this, self = shared_from_this()](Failure failure, size_t written) {
                        if (failure) return Finish(failure);
                        sent += static_cast<int64_t>(written);
                        heldFrom += written;
                        // A reader who keeps the socket full takes a record at a time, and never a whole piece.
                        ArmDeadline();
                        if (sent == reply.contentLength) return Finish(http::error::end_of_stream);
                        if (heldFrom < held.size()) return WriteRecord();
                        LetGoOfPiece();
                        if (!AskForPiece()) End(kDownloadsBusyMessage);
                      });
  }

  void LetGoOfPiece() {
    std::string().swap(held);
    heldFrom = 0;
    heldReceipt.reset();
  }

  void MakeHeader() {
    header.emplace(static_cast<http::status>(reply.status), request.version());
    header->set(http::field::accept_ranges, "bytes");
    if (!reply.contentRange.empty()) header->set(http::field::content_range, reply.contentRange);
    if (reply.status == 503) header->set(http::field::retry_after, "1");
    header->content_length(reply.contentLength);
    header->keep_alive(false);
  }

  std::string HeaderText() {
    MakeHeader();
    std::ostringstream text;
    text << header->base();
    return text.str();
  }

  // Calls `then` with the outcome, the session kept alive until then.
  void WriteHeader(std::function<void(Failure)> then) {
    MakeHeader();
    serializer.emplace(*header);
    http::async_write_header(stream.next_layer(), *serializer,
                             [this, self = shared_from_this(), then = std::move(then)](Failure failure, size_t) {
                               isHeaderSent = !failure;
                               then(failure);
                             });
  }

  // Once: the step holds the session.
  void Finish(Failure failure) {
    if (const Step step = std::exchange(answered, {})) step(failure);
  }

  void OnEnd() override {
    // A write that is still under way may read the piece until its handler runs, so the piece itself goes with the
    // session; its turn among the downloads goes now.
    heldReceipt.reset();
    descriptor.reset();
    answered = {};
  }

  static auto WithoutSize(Step done) {
    return [done = std::move(done)](Failure failure, size_t) { done(failure); };
  }

  void StartRead(beast::flat_buffer& buffer, std::function<void()> part, Step done) override {
    if (!part) return stream.async_read(buffer, WithoutSize(std::move(done)));
    // Control frames, a pong among them, are handled within and never end a piece.
    stream.async_read_some(buffer, 0, [this, &buffer, part, done](Failure failure, size_t) mutable {
      if (failure || stream.is_message_done()) return done(failure);
      part();
      StartRead(buffer, std::move(part), std::move(done));
    });
  }
  void StartWrite(const std::string& frame, Step done) override {
    stream.async_write(asio::buffer(frame), WithoutSize(std::move(done)));
  }
  void StartClose(Step done) override { stream.async_close(beast::websocket::close_code::normal, std::move(done)); }

  beast::websocket::stream<Transport, false> stream;
  beast::flat_buffer handshakeBuffer;
  // Neither a content file's request nor an upgrade has a body, so the first byte of one ends the connection, and none
  // of it is kept.
  http::request<http::empty_body> request;
  // Of a content file's answer.
  Step answered;
  ContentReply reply;
  std::optional<http::response<http::empty_body>> header;
  std::optional<http::response_serializer<http::empty_body>> serializer;
  bool isHeaderSent = false;
  int64_t sent = 0;
  // Over TLS, the piece that is being written, and how much of it has gone.
  std::string held;
  size_t heldFrom = 0;
  Downloads::Receipt heldReceipt;
  // Over plain TCP, what the downloads' thread writes to, and what of the header it has not yet written.
  std::shared_ptr<Descriptor> descriptor;
  std::string unsentHeader;
  bool hasHeaderStarted = false;
};

// The way to a session from other threads. It may outlive the session and the hub.
class Handle final : public Peer {
 public:
  Handle(std::shared_ptr<asio::io_context> io, std::weak_ptr<Session> session, std::string address = {})
      : io(std::move(io)), session(std::move(session)), address(std::move(address)) {}

  std::string Address() const override { return address; }

  void Send(std::string frame) override {
    Post([frame = std::move(frame)](Session& target) mutable { target.Send(std::move(frame)); });
  }
  void SendHolding(std::string frame, std::shared_ptr<void> receipt) override {
    Post([frame = std::move(frame), receipt = std::move(receipt)](Session& target) mutable {
      target.Send(std::move(frame), std::move(receipt));
    });
  }
  void Close() override { Post(&Session::Close); }
  void FrameHandled() {
    if (const auto target = session.lock()) target->FrameHandled();
  }

 private:
  void Post(std::function<void(Session&)> action) {
    asio::post(*io, [session = session, action = std::move(action)] {
      if (const auto target = session.lock()) action(*target);
    });
  }

  std::shared_ptr<asio::io_context> io;
  std::weak_ptr<Session> session;
  std::string address;
};

ssl::context NewTlsContext(ssl::context::method method) {
  ssl::context context(method);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  return context;
}

// Certificates that cannot be loaded vouch for nobody, and the handshake says so.
ssl::context NewClientTlsContext(const std::filesystem::path& trusted) {
  ssl::context context = NewTlsContext(ssl::context::tls_client);
  Failure ignored;
  if (trusted.empty()) {
    context.set_default_verify_paths(ignored);
  } else {
    context.load_verify_file(trusted.string(), ignored);
  }
  return context;
}

}  // namespace

class WebSockets::Hub {
 public:
  explicit Hub(size_t threads) {
    for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) loops.push_back(std::make_unique<Loop>());
  }

  ~Hub() {
    // No connection comes in once the sessions begin to end.
    std::promise<void> closed;
    asio::post(*loops.front()->io, [this, &closed] {
      for (const auto& gate : gates) gate->acceptor.close();
      closed.set_value();
    });
    closed.get_future().wait();
    for (const auto& loop : loops) {
      asio::post(*loop->io, [&served = *loop] {
        while (!served.sessions.empty()) (*served.sessions.begin())->End("Shutting down");
        served.io->stop();
      });
    }
    for (const auto& loop : loops) loop->thread.join();
  }

  std::shared_ptr<Peer> Dial(const ServerUrl& url, const std::filesystem::path& trusted, Events events) {
    Loop& loop = *loops.front();
    const auto session =
        NewSession(loop, Tcp::socket(*loop.io), url.secure ? &ClientTls(trusted) : nullptr, kClientLimits);
    asio::post(*loop.io,
               [session, url, events = std::move(events)]() mutable { session->Dial(url, std::move(events)); });
    return std::make_shared<Handle>(loop.io, session);
  }

  uint16_t Serve(Service& service, const ListenOptions& options) {
    asio::io_context& io = *loops.front()->io;
    const Tcp::endpoint endpoint(asio::ip::make_address(options.address), options.port);
    Limits limits = kServerLimits;
    limits.backlogBytesPerAddress = options.unsentBytesPerAddress;
    auto gate = std::make_shared<Gate>(
        Gate{service, Tcp::acceptor(io, endpoint), asio::steady_timer(io), std::nullopt, options.contentDir, limits});
    if (!options.certificateChain.empty()) {
      gate->tls = NewTlsContext(ssl::context::tls_server);
      gate->tls->use_certificate_chain_file(options.certificateChain.string());
      gate->tls->use_private_key_file(options.privateKey.string(), ssl::context::pem);
    }
    const uint16_t port = gate->acceptor.local_endpoint().port();
    asio::post(io, [this, gate] { AcceptNext(*gates.emplace_back(gate)); });
    return port;
  }

 private:
  // A thread and the connections that it alone serves.
  struct Loop {
    std::shared_ptr<asio::io_context> io = std::make_shared<asio::io_context>();
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning{io->get_executor()};
    Session::Registry sessions;
    std::thread thread{[this] { io->run(); }};
  };

  struct Gate {
    Service& service;
    Tcp::acceptor acceptor;
    asio::steady_timer pause;
    std::optional<ssl::context> tls;
    std::filesystem::path contentDir;
    Limits limits;
  };

  // Kept, because loading the system's authorities takes several frames' time, and a game whose server is down dials
  // every few seconds.
  ssl::context& ClientTls(const std::filesystem::path& trusted) {
    const std::lock_guard lock(clientTlsMutex);
    auto known = clientTls.find(trusted);
    if (known == clientTls.end()) known = clientTls.emplace(trusted, NewClientTlsContext(trusted)).first;
    return known->second;
  }

  static std::shared_ptr<Session> NewSession(Loop& loop, Tcp::socket socket, ssl::context* tls, const Limits& limits,
                                             ContentServing content = {}) {
    if (!tls) {
      return std::make_shared<StreamSession<Tcp::socket>>(loop.io, loop.sessions, limits, std::move(content),
                                                          std::move(socket));
    }
    return std::make_shared<StreamSession<beast::ssl_stream<Tcp::socket>>>(loop.io, loop.sessions, limits,
                                                                           std::move(content), std::move(socket), *tls);
  }

  void AcceptNext(Gate& gate) {
    gate.acceptor.async_accept([this, &gate](Failure failure, Tcp::socket socket) {
      if (!failure) {
        Admit(gate, std::move(socket));
        return AcceptNext(gate);
      }
      // Most likely out of file descriptors; asking again at once would spin.
      gate.pause.expires_after(kAcceptPause);
      gate.pause.async_wait([this, &gate](Failure) { AcceptNext(gate); });
    });
  }

  // On the first loop's thread. The connection goes to the loops in turn, and from then on only its loop touches it.
  void Admit(Gate& gate, Tcp::socket accepted) {
    Failure failure;
    const std::string address = AddressOfClient(accepted.remote_endpoint(failure).address().to_string());
    Loop& loop = *loops[nextLoop++ % loops.size()];
    Tcp::socket socket(*loop.io);
    if (&loop == loops.front().get()) {
      socket = std::move(accepted);
    } else {
      const auto protocol = accepted.local_endpoint(failure).protocol();
      const auto descriptor = accepted.release(failure);
      if (failure) return;
      socket.assign(protocol, descriptor, failure);
      if (failure) {
        ::close(descriptor);
        return;
      }
    }
    const auto session = NewSession(loop, std::move(socket), gate.tls ? &*gate.tls : nullptr, gate.limits,
                                    {gate.contentDir, &gate.service.GetDownloads(), address, backlogs->Of(address)});
    const auto handle = std::make_shared<Handle>(loop.io, session, address);
    Service& service = gate.service;
    // On the session's own thread, so that nothing the service sends it, a close included, comes before its accept.
    asio::post(*loop.io, [session, &service, handle] {
      const Service::ConnectionId id = service.Connect(handle);
      session->Accept({
          .frame =
              [&service, id, handle](std::string frame) {
                service.Receive(id, std::move(frame), [handle] { handle->FrameHandled(); }, true);
              },
          .closed = [&service, id](const std::string&) { service.Disconnect(id); },
      });
    });
  }

  std::mutex clientTlsMutex;
  std::map<std::filesystem::path, ssl::context> clientTls;
  const std::shared_ptr<AddressBacklogs> backlogs = std::make_shared<AddressBacklogs>();
  std::vector<std::unique_ptr<Loop>> loops;
  size_t nextLoop = 0;
  std::vector<std::shared_ptr<Gate>> gates;
};

void AllowManyConnections() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

WebSockets::WebSockets(size_t threads) : hub(std::make_unique<Hub>(threads)) {}

WebSockets::~WebSockets() = default;

std::shared_ptr<Peer> WebSockets::Dial(const ServerUrl& url, const std::filesystem::path& trusted, Events events) {
  return hub->Dial(url, trusted, std::move(events));
}

uint16_t WebSockets::Serve(Service& service, const ListenOptions& options) {
  try {
    return hub->Serve(service, options);
  } catch (const boost::system::system_error& error) {
    const std::string what = error.what();
    throw Error(ErrorCode::InvalidArgument, fmt::format("Cannot listen on {}:{}: {}", options.address, options.port,
                                                        what.substr(0, what.find(" ["))));
  }
}

}  // namespace zembrel::realtime
