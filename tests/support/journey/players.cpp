/*
 * Runs the server and the game as child processes and speaks with them in lines of text. A server
 * binds a loopback port, starts its program on it and counts as up once the output names its
 * address. A player completes its arguments, starts the game and trades one command line for one
 * line of JSON. Arguments and folder outlive the process, so a later Start reuses them.
 */
#include "support/journey/players.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <csignal>

#include "engine/core/date_time.h"
#include "engine/host/files.h"
#include "support/scoped_environment.h"

namespace zembrel::test {
namespace {

constexpr std::string_view kScheme = "ws://";

// A name that is already there keeps the caller's value; otherwise {"--dev"} gains "--now" and its
// time as two more arguments.
std::vector<std::string> WithDefault(std::vector<std::string> options, const std::string& name, std::string value) {
  if (std::ranges::count(options, name) == 0) {
    options.insert(options.end(), {name, std::move(value)});
  }
  return options;
}

}  // namespace

// Bound but not listening, so the server can bind beside it, and a call to a dead server is refused.
Server::Server(std::vector<std::string> options)
    : options(std::move(options)), reservation(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const int yes = 1;
  // The port stays zero, so bind picks a free one and getsockname writes it back here.
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t size = sizeof address;
  if (setsockopt(reservation, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      bind(reservation, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(reservation, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot reserve a port for zembrel-server");
  }
  // Start needs this: it passes on the part after the scheme and waits for the whole in the
  // output.
  url = fmt::format("{}127.0.0.1:{}", kScheme, ntohs(address.sin_port));
  Start();
}

Server::~Server() { close(reservation); }

void Server::Start(const std::string& time) {
  const std::string millis = std::to_string(DateTime::Parse(time).value().UnixMillis());
  std::vector<std::string> arguments = {"serve",        "--store", StorePath(), "--listen", url.substr(kScheme.size()),
                                        "--test-clock", "--now",   millis};
  arguments.insert(arguments.end(), options.begin(), options.end());
  process.emplace("zembrel-server", arguments);
  while (const std::optional<std::string> line = process->ReadLine()) {
    if (line->find(url) != std::string::npos) return;
  }
  throw std::runtime_error("zembrel-server ended without saying that it listens");
}

void Server::Stop() {
  // With no process, as after Kill, value() throws.
  process.value().Signal(SIGTERM);
  EXPECT_EQ(process->Wait(), 0) << "the server ended badly; its log is above";
  process.reset();
}

void Server::Set(const std::string& path, const nlohmann::ordered_json& value) {
  os::ChildProcess command("zembrel-server", {"set", "--store", StorePath(), path, value.dump()});
  if (command.Wait() != 0) throw std::runtime_error("zembrel-server could not set " + path);
}

Player::Player(std::vector<std::string> extra, const std::string& savedGame)
    : options(WithDefault(WithDefault(std::move(extra), "--now", kStartTime), "--data", folder.Path())) {
  // The save has to be in the folder before the game starts.
  if (!savedGame.empty()) {
    ReplaceFile(folder.Path() / kSaveFile, savedGame);
  }
  Start();
}

// NextSeed counts on even if `extra` names its own seed.
Player::Player(Server& server, std::vector<std::string> extra, const std::string& savedGame)
    : Player(WithDefault(WithDefault(std::move(extra), "--server", server.Url()), "--seed",
                         std::to_string(server.NextSeed())),
             savedGame) {}

Player::~Player() { Quit(); }

void Player::Start() {
  // The child takes over the environment as it starts, so the test's own zone can return right
  // after.
  const ScopedEnvironment timeZone("TZ", "UTC");
  process.emplace("zembrel-drive", options);
}

void Player::Quit() {
  if (process) {
    EXPECT_EQ(process->Wait(), 0) << "a player's game ended badly; its log is above";
    process.reset();
  }
}

// Takes the next line as the answer, so after Begin it would get the answer to that earlier
// command.
nlohmann::ordered_json Player::Send(const std::string& command) {
  process.value().WriteLine(command);
  const std::optional<std::string> line = process->ReadLine();
  if (!line) {
    throw std::runtime_error(command + ": the game ended without answering");
  }
  const auto answer = nlohmann::ordered_json::parse(*line);
  if (answer.at("ok") != true) {
    throw std::runtime_error(command + ": " + answer.at("error").get<std::string>());
  }
  return answer.at("value");
}

}  // namespace zembrel::test
