#include "scenarios.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <list>
#include <optional>
#include <random>
#include <thread>

#include "harness/probe.h"
#include "harness/server_process.h"
#include "os/temp_folder.h"
#include "realtime/rules/rules.h"
#include "realtime/service/content.h"
#include "realtime/store/encoding.h"
#include "realtime/store/sqlite_schema.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {
namespace {

using Clock = std::chrono::steady_clock;
using Op = Request::Op;
using namespace std::chrono_literals;

constexpr size_t kPlayersPerClan = 16;
// Stays below the servers' queue of connections that wait to be accepted.
constexpr size_t kConnectionsAtOnce = 500;
// Of one connection that finds no room on its server.
constexpr int kMaxDials = 10;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Rounded(double figure) { return std::round(figure * 100) / 100; }

double Percentile(std::vector<double> samples, double share) {
  if (samples.empty()) throw std::runtime_error("Nothing was measured");
  std::ranges::sort(samples);
  return Rounded(samples[static_cast<size_t>(share * static_cast<double>(samples.size() - 1))]);
}

template <class Condition>
void WaitFor(Condition isMet) {
  for (const auto start = Clock::now(); !isMet(); std::this_thread::sleep_for(1ms)) {
    if (Clock::now() - start > 1min) throw std::runtime_error("The servers did not catch up within a minute");
  }
}

size_t ClanNumberOf(size_t player) { return player / kPlayersPerClan; }
std::string ClanOf(size_t player) { return fmt::format("loadClan{}", ClanNumberOf(player)); }

// Servers on one store, and signed-in connections to them.
class Rig {
 public:
  struct Player {
    std::unique_ptr<Probe> probe;
    std::string uid;
  };
  using Handler = std::function<void(size_t player, const Answer&)>;

  // `serve` adds to the servers' options.
  explicit Rig(const LoadOptions& options, const std::vector<std::string>& serve = {})
      : store(options.store.empty() ? (dir / "load.db").string() : options.store) {
    std::vector<std::string> arguments = {"--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), serve.begin(), serve.end());
    for (int i = 0; i < options.servers; ++i) urls.push_back(servers.emplace_back(store, arguments).Url());
  }

  const std::vector<std::string>& Urls() const { return urls; }

  // The players of one clan go to one server, that of clan i + shift, so that writes through different servers are
  // by players who share no row. The handler runs on one thread, until this rig is destroyed. Players `apart` have a
  // thread of their own, so that their load on this process delays no other player's answers.
  std::vector<Player>& Connect(size_t count, Handler handler = {}, size_t shift = 0, bool apart = false) {
    WebSockets& sockets = apart ? apartSockets.emplace_back() : this->sockets;
    auto& players = groups.emplace_back(count);
    for (size_t first = 0; first < count; first += kConnectionsAtOnce) {
      const size_t end = std::min(first + kConnectionsAtOnce, count);
      for (size_t i = first; i < end; ++i) {
        const auto own = handler ? Probe::Handler(std::bind_front(handler, i)) : nullptr;
        players[i].probe = std::make_unique<Probe>(sockets, urls[(ClanNumberOf(i) + shift) % urls.size()], own);
        players[i].probe->SayHello();
      }
      for (size_t i = first; i < end; ++i) {
        // Past the servers' limit of open files a connection waits until another closes; one that waited longer than
        // its handshake may take dials again, as the game does.
        for (int dials = 1; players[i].uid.empty(); ++dials) {
          try {
            players[i].uid = players[i].probe->AwaitUid();
          } catch (const std::runtime_error&) {
            if (dials == kMaxDials) {
              throw std::runtime_error(fmt::format(
                  "Connection {} found no room on its server {} times: past its limit of open files, a connection "
                  "waits until another closes (see docs/hosting.md)",
                  i + 1, dials));
            }
            ++redials;
            const auto own = handler ? Probe::Handler(std::bind_front(handler, i)) : nullptr;
            players[i].probe = std::make_unique<Probe>(sockets, urls[(ClanNumberOf(i) + shift) % urls.size()], own);
            players[i].probe->SayHello();
          }
        }
      }
    }
    return players;
  }

  // Connections that were dialled again, having found no room.
  size_t Redials() const { return redials; }

  Service Operator() const { return Service({.store = store, .sharedStore = true}); }

  // At their peak, or with "VmRSS:" now.
  double ServersMemoryMiB(std::string_view field = "VmHWM:") const {
    double kibibytes = 0;
    for (const ServerProcess& server : servers) {
      std::ifstream status(fmt::format("/proc/{}/status", server.Id()));
      for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) kibibytes += std::stod(line.substr(line.find(':') + 1));
      }
    }
    return Rounded(kibibytes / 1024);
  }

 private:
  os::TempFolder dir;
  std::string store;
  std::list<ServerProcess> servers;
  std::vector<std::string> urls;
  std::list<std::vector<Player>> groups;
  size_t redials = 0;
  // Last, so that no handler runs once the players are gone.
  std::list<WebSockets> apartSockets;
  WebSockets sockets;
};

// What a new best score writes.
Changes ScoreCommit(const std::string& uid, const std::string& clan, int64_t score, const Value& clanScore) {
  const auto at = [](const std::string& row) { return Path(row + "/bestScore"); };
  return {{at("users/" + uid), score},
          {at("members/" + clan + "/" + uid), score},
          {at("usersLeaderboard/" + uid), score},
          {at("localUsersLeaderboard/XX_load_Town/" + uid), score},
          {at("countryUsersLeaderboard/XX/" + uid), score},
          {at("clansLeaderboard/" + clan), clanScore},
          {at("localClansLeaderboard/XX_load_Town/" + clan), clanScore},
          {at("countryClansLeaderboard/XX/" + clan), clanScore}};
}

void JoinClans(const Rig& rig, const std::vector<Rig::Player>& players) {
  Update members;
  for (size_t i = 0; i < players.size(); ++i) {
    members[fmt::format("members/{}/{}/level", ClanOf(i), players[i].uid)] = 1;
    // A member's rights follow from his record naming the clan.
    members[fmt::format("users/{}/clanId", players[i].uid)] = ClanOf(i);
  }
  rig.Operator().Commit(members);
}

// The score doubles as the write's id, so it must rise.
void SendScore(const std::vector<Rig::Player>& players, size_t index, int64_t score) {
  players[index].probe->Send({.op = Op::Write,
                              .id = score,
                              .args = Value::Of({{"oldest", score}}),
                              .changes = ScoreCommit(players[index].uid, ClanOf(index), score, Value::Increment(1))});
}

// The leaves and index entries of the score commit, written with plain SQLite statements and nothing of the service's
// own store: no reads, rules, log, network, or copies of the journal but SQLite's own. Its store lasts from one turn
// to the next, as the servers' does.
class BareSqlite {
 public:
  BareSqlite(size_t players, size_t perTransaction) : players(players), perTransaction(perTransaction) {
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2((dir / "bare.db").c_str(), &opened,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(opened);
    Check(result);
    // The service's settings and tables, so that it stores the same bytes the same way.
    Execute("PRAGMA synchronous = FULL");
    Execute(kSqliteSetUp);
    put = Prepare("REPLACE INTO entries VALUES (?, ?)");
    erase = Prepare("DELETE FROM entries WHERE key = ?");
    begin = Prepare("BEGIN IMMEDIATE");
    commit = Prepare("COMMIT");
    const std::vector<Pattern> indexes = BoardIndexes();
    for (size_t player = 0; player < players; ++player) {
      const std::string id = fmt::format("loadPlayer{:06}", player);
      for (const auto& [path, value] : ScoreCommit(id, id, 0, 0)) {
        Leaf& leaf = leaves.emplace_back(Leaf{.key = std::string(1, kLeafSpace)});
        AppendPath(leaf.key, path);
        if (std::ranges::none_of(indexes, [&](const Pattern& index) { return index.Matches(path); })) continue;
        leaf.indexPrefix.assign(1, kIndexSpace);
        AppendPath(leaf.indexPrefix, path.Head(path.Size() - 2));
        leaf.indexPrefix += '\0';
        AppendKey(leaf.indexPrefix, path[path.Size() - 1]);
        leaf.row = path[path.Size() - 2];
        AppendKey(leaf.rowKey, leaf.row);
      }
    }
  }

  void Run(double seconds) {
    const auto start = Clock::now();
    while (SecondsSince(start) < seconds) {
      Step(begin);
      for (size_t i = 0; i < perTransaction; ++i) WriteOne();
      Step(commit);
    }
    busySeconds += SecondsSince(start);
  }

  // Group commit: commits due at `rate` a second, each transaction taking all that are due. Gives the time from each
  // one's due time until it is on the disk, in milliseconds.
  std::vector<double> RunAtRate(int rate, double seconds) {
    std::vector<double> millis;
    const auto start = Clock::now();
    const auto dueAt = [&](size_t commit) { return start + std::chrono::nanoseconds(1s) * commit / rate; };
    for (size_t done = 0; SecondsSince(start) < seconds;) {
      const auto due = static_cast<size_t>(SecondsSince(start) * rate);
      if (due <= done) {
        std::this_thread::sleep_until(dueAt(done + 1));
        continue;
      }
      Step(begin);
      for (size_t commit = done; commit < due; ++commit) WriteOne();
      Step(commit);
      const auto durable = Clock::now();
      for (; done < due; ++done)
        millis.push_back(std::chrono::duration<double, std::milli>(durable - dueAt(done + 1)).count());
    }
    return millis;
  }

  double PerSecond() const { return std::round(static_cast<double>(commits) / std::max(busySeconds, 1e-9)); }

 private:
  // A leaf of one player's score commit, spelt once.
  struct Leaf {
    std::string key;
    // Of an indexed leaf: its index entry's key up to the rank, and the row that follows the rank, spelt and as is.
    std::string indexPrefix;
    std::string rowKey;
    std::string row;
  };
  struct Closer {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
    void operator()(sqlite3_stmt* handle) const { sqlite3_finalize(handle); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Closer>;

  // Each player's leaves hold his number of commits so far, and the entries of his last commit go.
  void WriteOne() {
    const size_t player = commits % players;
    const auto score = static_cast<int64_t>(commits / players);
    const std::string value = EncodeScalar(score + 1);
    const size_t perCommit = leaves.size() / players;
    for (size_t i = player * perCommit; i < (player + 1) * perCommit; ++i) {
      const Leaf& leaf = leaves[i];
      Run(put, leaf.key, value);
      if (leaf.indexPrefix.empty()) continue;
      Run(erase, IndexKey(leaf, score));
      Run(put, IndexKey(leaf, score + 1), leaf.row);
    }
    ++commits;
  }

  static std::string IndexKey(const Leaf& leaf, int64_t score) {
    std::string key = leaf.indexPrefix;
    AppendRank(key, score);
    return key += leaf.rowKey;
  }

  void Run(const Statement& statement, std::string_view key, std::optional<std::string_view> value = {}) {
    Check(sqlite3_bind_blob64(statement.get(), 1, key.data(), key.size(), SQLITE_STATIC));
    if (value) Check(sqlite3_bind_blob64(statement.get(), 2, value->data(), value->size(), SQLITE_STATIC));
    Step(statement);
  }

  void Step(const Statement& statement) {
    const int result = sqlite3_step(statement.get());
    sqlite3_reset(statement.get());
    Check(result);
  }

  void Execute(const char* sql) { Check(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr)); }

  Statement Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
    return Statement(statement);
  }

  void Check(int result) const {
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW) return;
    throw std::runtime_error(
        fmt::format("Bare SQLite failed on {}: {}", (dir / "bare.db").string(), sqlite3_errstr(result)));
  }

  os::TempFolder dir;
  // Before the statements, so that they are finalized before it closes.
  std::unique_ptr<sqlite3, Closer> db;
  Statement put;
  Statement erase;
  Statement begin;
  Statement commit;
  std::vector<Leaf> leaves;
  size_t players;
  size_t perTransaction;
  size_t commits = 0;
  double busySeconds = 0;
};

void FillBoard(Service& service, const std::string& board, int rows) {
  constexpr int kRowsPerCommit = 10'000;
  std::mt19937 random;
  for (int first = 0; first < rows; first += kRowsPerCommit) {
    Update update;
    for (int row = first; row < std::min(first + kRowsPerCommit, rows); ++row) {
      update[fmt::format("{}/p{:07}", board, row)] =
          Value::Of({{"name", "Player"}, {"avatar", "avatar_1"}, {"bestScore", random() % 10'000'000}});
    }
    service.Commit(update);
  }
}

double TopRowsMillis(Probe& probe, const std::string& board) {
  const auto start = Clock::now();
  probe.Send({.op = Op::Get, .id = 2, .query = {Path(board), "bestScore", {}, {}, 100, true}});
  if (probe.Expect().value.Children().size() != 100) throw std::runtime_error("A board has fewer than 100 rows");
  return SecondsSince(start) * 1000;
}

// The acknowledgement of a write to one's own board row, and then another player's read of his record, each timed.
struct Timings {
  std::vector<double> ackMs;
  std::vector<double> readMs;

  Value Figures() const {
    return Value::Of({{"ackP50Ms", Percentile(ackMs, 0.5)},
                      {"ackP99Ms", Percentile(ackMs, 0.99)},
                      {"readP50Ms", Percentile(readMs, 0.5)},
                      {"readP99Ms", Percentile(readMs, 0.99)}});
  }
};

Timings TimeHonestPlayers(const std::vector<Rig::Player>& honest, int samples, int64_t& lastWrite) {
  Timings timings;
  Probe& writer = *honest[0].probe;
  Probe& reader = *honest[1].probe;
  const Path row = Path("usersLeaderboard") / honest[0].uid / "bestScore";
  for (int i = 0; i < samples; ++i) {
    const int64_t write = ++lastWrite;
    auto start = Clock::now();
    writer.Send(
        {.op = Op::Write, .id = write, .args = Value::Of({{"oldest", write}}), .changes = {{row, 10'000'000 + write}}});
    writer.Expect();
    timings.ackMs.push_back(SecondsSince(start) * 1000);
    start = Clock::now();
    reader.Send({.op = Op::Get, .id = 2, .query = {.path = Path("users") / honest[1].uid}});
    reader.Expect();
    timings.readMs.push_back(SecondsSince(start) * 1000);
  }
  return timings;
}

}  // namespace

Value MeasureFanOut(const LoadOptions& options) {
  constexpr int kBoardRows = 10'000;
  constexpr int kWindows = 500;
  constexpr int kWindowsPerConnection = 100;
  // Enough that a p99 is the 30th slowest of its samples, not the third.
  constexpr int kSamples = 3'000;
  Rig rig(options);
  {
    Service operating = rig.Operator();
    FillBoard(operating, "usersLeaderboard", kBoardRows);
  }
  const auto& honest = rig.Connect(2);
  int64_t lastWrite = 0;
  const Timings quiet = TimeHonestPlayers(honest, kSamples, lastWrite);

  std::atomic<int> firstValues = 0;
  const auto& heavy = rig.Connect(
      kWindows / kWindowsPerConnection, [&](size_t, const Answer& patch) { firstValues += !patch.error; }, 0, true);
  for (const auto& [probe, uid] : heavy) {
    for (int window = 0; window < kWindowsPerConnection; ++window) {
      const auto rows = static_cast<size_t>(200 + window);
      probe->Send(
          {.op = Op::Listen, .id = 2 + window, .query = {Path("usersLeaderboard"), "bestScore", {}, {}, rows, true}});
    }
  }
  WaitFor([&] { return firstValues >= kWindows; });
  const Timings attacked = TimeHonestPlayers(honest, kSamples, lastWrite);
  return Value::Of({{"boardRows", kBoardRows},
                    {"windows", kWindows},
                    {"without", quiet.Figures()},
                    {"with", attacked.Figures()},
                    {"serverMiB", rig.ServersMemoryMiB()}});
}

namespace {

// Asks for pieces of one file of the content folder over and over, a few at a time, without signing in, and takes
// the answers as fast as they come without looking into them: the cheapest client that makes the server read and send.
class Downloader {
 public:
  static constexpr int kPiecesAsked = 4;

  Downloader(WebSockets& sockets, const std::string& url, std::string file, int64_t size)
      : state(std::make_shared<State>(std::move(file), size)) {
    state->peer = sockets.Dial(ServerUrl::Parse(url), {},
                               {.frame =
                                    [state = state](const std::string& frame) {
                                      state->bytes += static_cast<int64_t>(frame.size());
                                      // A frame may hold several answers, each with its kind.
                                      constexpr std::string_view kKind = ",\"kind\":\"";
                                      for (size_t at = frame.find(kKind); at != std::string::npos;
                                           at = frame.find(kKind, at + kKind.size())) {
                                        ++state->answered;
                                        if (!state->isPaused) state->AskNext();
                                      }
                                    },
                                .closed = [](const std::string&) {}});
  }
  ~Downloader() {
    state->isPaused = true;
    state->peer->Close();
  }

  void Resume() {
    state->isPaused = false;
    for (int i = 0; i < kPiecesAsked; ++i) state->AskNext();
  }
  // It asks for no more, and is idle once what it asked for has come.
  void Pause() { state->isPaused = true; }
  bool IsIdle() const { return state->answered == state->asked; }
  int64_t Bytes() const { return state->bytes; }

 private:
  struct State {
    State(std::string file, int64_t size) : file(std::move(file)), size(size) {}
    // On the sockets' thread, but when it resumes.
    void AskNext() {
      const int64_t piece = ++asked;
      peer->Send(Encode(Request{.op = Op::File,
                                .id = piece,
                                .args = Value::Of({{"name", file}, {"offset", piece * kContentPieceBytes % size}})}));
    }

    const std::string file;
    const int64_t size;
    std::shared_ptr<Peer> peer;
    std::atomic<int64_t> asked = 0;
    std::atomic<int64_t> answered = 0;
    std::atomic<int64_t> bytes = 0;
    std::atomic<bool> isPaused = true;
  };
  std::shared_ptr<State> state;
};

// HTTP readers of a file, each from an address of its own on the loopback, that take the head of the answer and then
// stop reading. Closed when this ends.
class StalledReaders {
 public:
  StalledReaders(const std::string& url, const std::string& target, int count) {
    const ServerUrl server = ServerUrl::Parse(url);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + server.host + "\r\n\r\n";
    for (int i = 0; i < count; ++i) {
      const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (socket < 0) throw std::runtime_error("No socket can be opened");
      sockets.push_back(socket);
      sockaddr_in own{.sin_family = AF_INET};
      inet_pton(AF_INET, fmt::format("127.0.{}.{}", 1 + i / 250, 2 + i % 250).c_str(), &own.sin_addr);
      sockaddr_in to{.sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(std::stoi(server.port)))};
      inet_pton(AF_INET, server.host.c_str(), &to.sin_addr);
      if (bind(socket, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
          connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
          send(socket, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        throw std::runtime_error("A reader cannot reach the server");
      }
      std::string head;
      char byte = 0;
      while (!head.ends_with("\r\n\r\n") && recv(socket, &byte, 1, 0) == 1) head += byte;
      if (!head.starts_with("HTTP/1.1 200")) throw std::runtime_error("A reader was refused: " + head);
    }
  }
  StalledReaders(const StalledReaders&) = delete;
  ~StalledReaders() {
    for (const int socket : sockets) close(socket);
  }

 private:
  std::vector<int> sockets;
};

}  // namespace

Value MeasureDownloads(const LoadOptions& options) {
  constexpr int kSamples = 600;
  // The machine's disk and processors vary from one second to the next, so the honest players are timed in turns,
  // without and with the downloaders.
  constexpr int kTurns = 6;
  constexpr int64_t kFileBytes = 16 << 20;
  constexpr int kDownloadersPerThread = 5;
  constexpr int kStalledReaders = 200;
  const os::TempFolder content;
  {
    std::filesystem::create_directories(content / "load");
    std::ofstream file(content / "load/music.bin", std::ios::binary);
    std::mt19937_64 random;
    for (int64_t i = 0; i < kFileBytes / 8; ++i) {
      const uint64_t word = random();
      file.write(reinterpret_cast<const char*>(&word), sizeof word);
    }
  }
  Rig rig(options, {"--content", content.Path().string()});
  const auto& honest = rig.Connect(2);
  // Their answers are taken on threads of their own, so that they delay no honest answer in this process.
  std::list<WebSockets> threads;
  std::list<Downloader> downloaders;
  for (int i = 0; i < options.downloaders; ++i) {
    if (i % kDownloadersPerThread == 0) threads.emplace_back();
    downloaders.emplace_back(threads.back(), rig.Urls().front(), "load/music.bin", kFileBytes);
  }
  const auto received = [&] {
    int64_t bytes = 0;
    for (const Downloader& downloader : downloaders) bytes += downloader.Bytes();
    return bytes;
  };

  int64_t lastWrite = 0;
  Timings quiet;
  Timings attacked;
  int64_t downloaded = 0;
  double downloadSeconds = 0;
  const auto add = [](Timings& to, const Timings& turn) {
    to.ackMs.insert(to.ackMs.end(), turn.ackMs.begin(), turn.ackMs.end());
    to.readMs.insert(to.readMs.end(), turn.readMs.begin(), turn.readMs.end());
  };
  for (int turn = 0; turn < kTurns; ++turn) {
    for (Downloader& downloader : downloaders) downloader.Pause();
    WaitFor([&] { return std::ranges::all_of(downloaders, &Downloader::IsIdle); });
    add(quiet, TimeHonestPlayers(honest, kSamples / kTurns, lastWrite));

    const int64_t before = received();
    for (Downloader& downloader : downloaders) downloader.Resume();
    WaitFor([&] { return received() > before || downloaders.empty(); });
    const auto start = Clock::now();
    const int64_t started = received();
    add(attacked, TimeHonestPlayers(honest, kSamples / kTurns, lastWrite));
    downloaded += received() - started;
    downloadSeconds += SecondsSince(start);
  }
  const double serverMiB = rig.ServersMemoryMiB();
  downloaders.clear();
  const double idleMiB = rig.ServersMemoryMiB("VmRSS:");
  double stalledMiB = 0;
  {
    const StalledReaders stalled(rig.Urls().front(), "/Bundles/load/music.bin", kStalledReaders);
    // Until the server has sent what the sockets take: a little more than once a reader's piece has stopped.
    double last = -1;
    for (int i = 0; i < 100 && stalledMiB != last; ++i) {
      last = stalledMiB;
      std::this_thread::sleep_for(50ms);
      stalledMiB = rig.ServersMemoryMiB("VmRSS:");
    }
  }
  const Value without = quiet.Figures();
  const Value with = attacked.Figures();
  const auto times = [&](const char* figure) {
    return Rounded(with[figure].AsDouble() / std::max(without[figure].AsDouble(), 0.01));
  };
  return Value::Of({{"downloaders", options.downloaders},
                    {"turns", kTurns},
                    {"without", without},
                    {"with", with},
                    {"ackP50Times", times("ackP50Ms")},
                    {"ackP99Times", times("ackP99Ms")},
                    {"downloadedMiBPerSecond",
                     Rounded(static_cast<double>(downloaded) / (1 << 20) / std::max(downloadSeconds, 1e-9))},
                    {"serverMiB", serverMiB},
                    {"stalledHttpReaders", kStalledReaders},
                    {"serverMiBBeforeThem", idleMiB},
                    {"serverMiBWithThem", stalledMiB}});
}

Value MeasureListeners(const LoadOptions& options) {
  std::atomic<size_t> patches = 0;
  Rig rig(options);
  auto& players = rig.Connect(options.listeners, [&](size_t, const Answer& patch) { patches += !patch.error; });
  for (const auto& [probe, uid] : players) {
    int64_t id = 1;
    for (const std::string& path : {std::string("env"), "users/" + uid, "userStats/" + uid}) {
      probe->Send({.op = Op::Listen, .id = ++id, .query = {.path = Path(path)}});
    }
  }
  WaitFor([&] { return patches == 3 * players.size(); });

  Service operating = rig.Operator();
  const auto start = Clock::now();
  operating.Set("env/loadProbe", Value::Increment(1));
  WaitFor([&] { return patches == 4 * players.size(); });
  const double toAll = SecondsSince(start) * 1000;
  return Value::Of({{"clients", players.size()},
                    {"redials", rig.Redials()},
                    {"serverMiB", rig.ServersMemoryMiB()},
                    {"oneChangeToAllMs", Rounded(toAll)}});
}

namespace {

// Durable commits a second on `servers` servers, and how many were refused. The players write in `turns` turns of equal
// length; before each turn they wait, with nothing in flight, while `between` runs.
std::pair<double, size_t> CommitsPerSecond(const LoadOptions& options, int turns = 1,
                                           const std::function<void()>& between = {}) {
  std::atomic<size_t> stored = 0;
  std::atomic<size_t> refused = 0;
  std::atomic<bool> waiting = false;
  std::atomic<size_t> idle = 0;
  std::vector<int64_t> nextWrite(static_cast<size_t>(options.players), 1);
  const std::vector<Rig::Player>* players = nullptr;
  Rig rig(options);
  players = &rig.Connect(options.players, [&](size_t player, const Answer& ack) {
    ++(ack.error ? refused : stored);
    nextWrite[player] = ack.id + 1;
    if (waiting) {
      ++idle;
    } else {
      SendScore(*players, player, nextWrite[player]);
    }
  });
  JoinClans(rig, *players);
  const auto turn = std::chrono::duration<double>(options.seconds) / turns;
  size_t counted = 0;
  double seconds = 0;
  for (int i = 0; i < turns; ++i) {
    if (between) between();
    idle = 0;
    waiting = false;
    const size_t storedBefore = stored;
    const auto start = Clock::now();
    for (size_t player = 0; player < players->size(); ++player) SendScore(*players, player, nextWrite[player]);
    std::this_thread::sleep_for(turn);
    counted += stored - storedBefore;
    seconds += SecondsSince(start);
    waiting = true;
    WaitFor([&] { return idle == players->size(); });
  }
  return {std::round(static_cast<double>(counted) / seconds), refused.load()};
}

// The median of a few rounds' figures, and their range.
Value Spread(std::vector<double> figures) {
  std::ranges::sort(figures);
  return Value::Of({{"median", figures[figures.size() / 2]},
                    {"lowest", figures.front()},
                    {"highest", figures.back()},
                    {"each", Value::List(std::vector<Value>(figures.begin(), figures.end()))}});
}

// A write that took longer than this to reach its listener is a stall.
constexpr double kStallMs = 100;

// Percentiles of one run, and its slowest write: a stall.
Value LatencyRun(const LoadOptions& options) {
  // Write n carries the score n, and is timed from when it was due, so a generator that lags hides nothing.
  const auto writes = static_cast<int64_t>(options.rate) * options.seconds;
  std::atomic<Clock::time_point> start;
  const auto dueAt = [&](int64_t write) { return start.load() + std::chrono::nanoseconds(1s) * write / options.rate; };
  std::vector<double> millis;
  std::atomic<int> listening = 0;
  std::atomic<int> finished = 0;
  {
    Rig rig(options);
    const auto& players = rig.Connect(options.players, [](size_t, const Answer&) {});
    JoinClans(rig, players);
    const auto onPatch = [&](size_t, const Answer& patch) {
      // Writes of one player that share a round share a patch.
      for (const Change& change : patch.changes) {
        const int64_t write = change.value.AsInt();
        if (write == 0) ++listening;
        if (write > 0) millis.push_back(SecondsSince(dueAt(write)) * 1000);
        if (write > 0 && write + options.players > writes) ++finished;
      }
    };
    const auto& listeners = rig.Connect(options.players, onPatch, 1);
    for (size_t i = 0; i < players.size(); ++i) {
      listeners[i].probe->Send(
          {.op = Op::Listen, .id = 2, .query = {.path = Path("users") / players[i].uid / "bestScore"}});
    }
    WaitFor([&] { return listening == options.players; });

    start = Clock::now();
    for (int64_t write = 1; write <= writes; ++write) {
      std::this_thread::sleep_until(dueAt(write));
      SendScore(players, write % players.size(), write);
    }
    WaitFor([&] { return finished == std::min<int64_t>(options.players, writes); });
  }
  return Value::Of({{"samples", millis.size()},
                    {"p50Ms", Percentile(millis, 0.5)},
                    {"p99Ms", Percentile(millis, 0.99)},
                    {"slowestMs", Percentile(millis, 1)}});
}

Value CommitFigures(const LoadOptions& options, bool withSingly) {
  Value::Map figures;
  figures["players"] = options.players;
  const auto players = static_cast<size_t>(options.players);
  std::optional<BareSqlite> grouped;
  double perSecond = 0;
  // This machine's disk and processors vary by a third from one second to the next, so on SQLite the servers and bare
  // SQLite grouping the same commits take turns in one run, each bare turn a quarter as long as the servers'.
  const int turns = options.store.empty() ? std::max(1, options.seconds / 2) : 1;
  if (options.store.empty()) {
    const double bareTurn = options.seconds / 4.0 / turns;
    grouped.emplace(players, players);
    std::tie(perSecond, figures["refused"]) = CommitsPerSecond(options, turns, [&] { grouped->Run(bareTurn); });
    figures["turns"] = turns;
  } else {
    std::tie(perSecond, figures["refused"]) = CommitsPerSecond(options);
  }
  figures["perSecond"] = perSecond;
  if (options.servers > 1) {
    LoadOptions one = options;
    one.servers = 1;
    // In as many turns as the servers, so that the two figures count alike.
    const double oneServer = CommitsPerSecond(one, turns).first;
    figures["oneServerPerSecond"] = oneServer;
    figures["timesOneServer"] = Rounded(perSecond / std::max(oneServer, 1.0));
  }
  if (grouped && withSingly) {
    BareSqlite singly(players, 1);
    singly.Run(options.seconds / 4.0);
    figures["bareSqlitePerSecond"] = singly.PerSecond();
  }
  if (grouped) {
    figures["bareSqliteGroupedPerSecond"] = grouped->PerSecond();
    figures["shareOfBareGrouped"] = Rounded(perSecond / std::max(grouped->PerSecond(), 1.0));
  }
  return figures;
}

}  // namespace

Value MeasureCommits(const LoadOptions& options) { return CommitFigures(options, true); }

Value MeasureLatency(const LoadOptions& options) {
  std::vector<Value> runs;
  std::vector<double> timesBare;
  double worstP99 = 0;
  double slowest = 0;
  int stalls = 0;
  // On SQLite, after each run, bare SQLite commits as many a second, each transaction taking all that are due, for as
  // long.
  std::optional<BareSqlite> bare;
  if (options.store.empty()) bare.emplace(static_cast<size_t>(options.players), 0);
  for (int run = 0; run < options.runs; ++run) {
    Value::Map figures = LatencyRun(options).Children();
    const double p99 = figures["p99Ms"].AsDouble();
    worstP99 = std::max(worstP99, p99);
    slowest = std::max(slowest, figures["slowestMs"].AsDouble());
    stalls += figures["slowestMs"].AsDouble() > kStallMs;
    if (!bare) {
      runs.emplace_back(std::move(figures));
      continue;
    }
    const std::vector<double> bareMillis = bare->RunAtRate(options.rate, options.seconds);
    const double bareP99 = Percentile(bareMillis, 0.99);
    figures["bareP99Ms"] = bareP99;
    figures["bareSlowestMs"] = Percentile(bareMillis, 1);
    timesBare.push_back(Rounded(p99 / std::max(bareP99, 0.01)));
    figures["p99TimesBare"] = timesBare.back();
    runs.emplace_back(std::move(figures));
  }
  return Value::Of({{"perSecond", options.rate},
                    {"runs", Value::List(runs)},
                    {"worstP99Ms", worstP99},
                    {"slowestMs", slowest},
                    {"runsOver100Ms", stalls},
                    {"p99TimesBare", timesBare.empty() ? Value() : Spread(timesBare)}});
}

Value MeasureWriters(const LoadOptions& options) {
  if (!options.store.empty()) throw std::runtime_error("writers compares with bare SQLite, on a store of its own");
  std::map<int, std::vector<double>> shares;
  std::map<int, std::vector<Value>> rounds;
  for (int run = 0; run < options.runs; ++run) {
    for (const int writers : options.writers) {
      LoadOptions one = options;
      one.players = writers;
      Value figures = CommitFigures(one, false);
      shares[writers].push_back(figures["shareOfBareGrouped"].AsDouble());
      rounds[writers].push_back(std::move(figures));
    }
  }
  std::vector<Value> byWriters;
  for (const int writers : options.writers) {
    byWriters.push_back(Value::Of({{"writers", writers},
                                   {"shareOfBareGrouped", Spread(shares[writers])},
                                   {"rounds", Value::List(rounds[writers])}}));
  }
  return Value::List(byWriters);
}

// A small board's top 100 alone in the store, and again once another board holds `rows`, beside that board's own.
Value MeasureTopRows(const LoadOptions& options) {
  constexpr int kSmallRows = 100;
  constexpr int kRepeats = 200;
  const std::string smallBoard = "localUsersLeaderboard/XX_load_Small";
  const std::string largeBoard = "localUsersLeaderboard/XX_load_Large";
  Rig rig(options);
  Probe& probe = *rig.Connect(1).front().probe;
  const auto timeOf = [&](const std::string& board) {
    std::vector<double> millis;
    for (int i = 0; i < kRepeats; ++i) millis.push_back(TopRowsMillis(probe, board));
    return Percentile(millis, 0.5);
  };
  {
    Service operating = rig.Operator();
    FillBoard(operating, smallBoard, kSmallRows);
  }
  const double alone = timeOf(smallBoard);
  {
    Service operating = rig.Operator();
    FillBoard(operating, largeBoard, options.rows);
  }
  return Value::Of({{"smallRows", kSmallRows},
                    {"smallAloneMs", alone},
                    {"smallBesideLargeMs", timeOf(smallBoard)},
                    {"largeRows", options.rows},
                    {"largeMs", timeOf(largeBoard)}});
}

// The full check of a SQLite store at start, against reading every row of it once through the store.
Value MeasureStartup(const LoadOptions& options) {
  const os::TempFolder dir;
  const std::string file = (dir / "large.db").string();
  {
    Service filling({.store = file});
    FillBoard(filling, "usersLeaderboard", options.rows);
  }
  auto start = Clock::now();
  {
    const Service checked({.store = file});
  }
  const double startSeconds = SecondsSince(start);
  const auto store = OpenStore(file);
  start = Clock::now();
  size_t rows = 0;
  {
    const Transaction transaction(*store, Store::Access::Read);
    rows = store->ScanPrefix("").size();
  }
  const double scanSeconds = SecondsSince(start);
  return Value::Of({{"rows", rows},
                    {"storeMiB", std::round(static_cast<double>(std::filesystem::file_size(file)) / (1 << 20))},
                    {"startSeconds", Rounded(startSeconds)},
                    {"bareScanSeconds", Rounded(scanSeconds)}});
}

}  // namespace zembrel::realtime
