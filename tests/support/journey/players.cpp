#include "support/journey/players.h"

#include "engine/core/date_time.h"
#include "engine/host/files.h"
#include "support/scoped_environment.h"

namespace zembrel::test {
namespace {

constexpr const char* kStartTime = "2026-03-02T09:00:00Z";
constexpr std::string_view kScheme = "ws://";

std::vector<std::string> WithDefault(std::vector<std::string> options, const std::string& name, std::string value) {
  if (std::ranges::count(options, name) == 0) {
    options.insert(options.end(), {name, std::move(value)});
  }
  return options;
}

}  // namespace

void Server::Start() {
  const std::string address = url.empty() ? "127.0.0.1:0" : url.substr(kScheme.size());
  process.emplace("zembrel-server",
                  std::vector<std::string>{"serve", "--store", StorePath(), "--listen", address, "--test-clock",
                                           "--now", std::to_string(DateTime::Parse(kStartTime)->UnixMillis())});
  while (const std::optional<std::string> line = process->ReadLine()) {
    if (const std::size_t start = line->find(kScheme); start != std::string::npos) {
      url = line->substr(start, line->find(' ', start) - start);
      return;
    }
  }
  throw std::runtime_error("zembrel-server ended without saying where it listens");
}

void Server::Set(const std::string& path, const nlohmann::ordered_json& value) {
  ChildProcess command("zembrel-server", {"set", "--store", StorePath(), path, value.dump()});
  if (command.Wait() != 0) throw std::runtime_error("zembrel-server could not set " + path);
}

Player::Player(std::vector<std::string> extra, const std::string& savedGame)
    : options(WithDefault(WithDefault(std::move(extra), "--now", kStartTime), "--data", folder.Path())) {
  if (!savedGame.empty()) {
    ReplaceFile(folder.Path() / kSaveFile, savedGame);
  }
  Start();
}

Player::Player(Server& server, std::vector<std::string> extra, const std::string& savedGame)
    : Player(WithDefault(WithDefault(std::move(extra), "--server", server.Url()), "--seed",
                         std::to_string(server.NextSeed())),
             savedGame) {}

Player::~Player() { Quit(); }

void Player::Start() {
  const ScopedEnvironment timeZone("TZ", "UTC");
  process.emplace("zembrel-drive", options);
}

void Player::Quit() {
  if (process) {
    EXPECT_EQ(process->Wait(), 0) << "a player's game ended badly; its log is above";
    process.reset();
  }
}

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
