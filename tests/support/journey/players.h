#pragma once

#include <nlohmann/json.hpp>

#include "os/child_process.h"
#include "os/temp_folder.h"
#include "support/journey/saved_games.h"

// Several players on one hosted service, each a process of its own:
//
//   Server server;
//   Player ann(server), bob(server);
//   ann.Drive("until HomePanel");
//   ...
//   bob.Drive("sync");
namespace zembrel::test {

inline constexpr const char* kStartTime = "2026-03-02T09:00:00Z";

// A zembrel-server on a free port with an empty store. Its clock stands at the time that every `Player` starts at,
// until one of them moves it with `servertime`.
class Server {
 public:
  // `options` are further arguments of `serve`, such as {"--demo"}.
  explicit Server(std::vector<std::string> options = {});
  ~Server();

  // For the operator's commands.
  std::string StorePath() const { return folder.Path() / "store.db"; }
  const std::string& Url() const { return url; }
  // Another for each player, so that they do not all draw the same name.
  int NextSeed() { return ++players; }
  // As the operator would. Players hear of it by their next `sync`.
  void Set(const std::string& path, const nlohmann::ordered_json& value);
  // Stops it as the operator would, or kills it as a crash would.
  void Stop();
  void Kill() { process.reset(); }
  // Again, on the same store and port, with its clock at that time.
  void Start(const std::string& time = kStartTime);

 private:
  os::TempFolder folder;
  std::vector<std::string> options;
  // A socket that keeps the port from other programs while the server is down.
  int reservation = -1;
  std::string url;
  int players = 0;
  std::optional<os::ChildProcess> process;
};

// A zembrel-drive with a data folder of its own, starting on 2026-03-02 at 09:00 UTC. The test fails unless it exits
// cleanly in the end.
class Player {
 public:
  // `options` are further arguments, such as {"--dev"}; they may name another --seed or --now.
  // With an empty `savedGame` this is the player's very first start.
  explicit Player(std::vector<std::string> options = {}, const std::string& savedGame = kPastTheTutorial);
  explicit Player(Server& server, std::vector<std::string> options = {},
                  const std::string& savedGame = kPastTheTutorial);
  ~Player();

  // Runs a command and gives its value. One that fails throws, which fails the test.
  template <class... Args>
  nlohmann::ordered_json Drive(fmt::format_string<Args...> command, Args&&... args) {
    return Send(fmt::format(command, std::forward<Args>(args)...));
  }

  // Starts a command whose answer will never be read: for killing the game in the middle of it.
  void Begin(const std::string& command) { process.value().WriteLine(command); }

  // Quits as a player would, or dies without warning. Either way `Start` plays on with the same data folder.
  void Quit();
  void Kill() { process.reset(); }
  void Start();

  const std::filesystem::path& DataPath() const { return folder.Path(); }

 private:
  nlohmann::ordered_json Send(const std::string& command);

  os::TempFolder folder;
  std::vector<std::string> options;
  std::optional<os::ChildProcess> process;
};

}  // namespace zembrel::test
