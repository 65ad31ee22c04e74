// zembrel-server: the realtime service for many players, and the operator's commands. See docs/hosting.md.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <csignal>

#include "realtime/model/error.h"
#include "realtime/service/websocket.h"
#include "realtime/store/store.h"

namespace {

using namespace zembrel::realtime;

// Reading the players' requests and sending the answers takes about what the one thread that commits them does, so
// two threads share the connections.
constexpr size_t kConnectionThreads = 2;

struct Arguments {
  ServiceOptions service{.sharedStore = true};
  ListenOptions listen;
  std::string endpoint = "127.0.0.1:7878";
  bool demo = false;
  std::optional<int64_t> now;
  std::string path;
  std::string json;
  std::string uid;
  bool revoke = false;
  std::string salvageTo;
};

// Where the build leaves the baked bundles.
std::filesystem::path DefaultContentDir() {
  std::error_code unknown;
  return std::filesystem::read_symlink("/proc/self/exe", unknown).parent_path().parent_path() / "assets" / "bundles";
}

void Serve(Arguments arguments) {
  const bool secure = !arguments.listen.certificateChain.empty();
  const std::string scheme = secure ? "wss://" : "ws://";
  const ServerUrl url = ServerUrl::Parse(scheme + arguments.endpoint);
  arguments.listen.address = url.host == "localhost" ? "127.0.0.1" : url.host;
  arguments.listen.port = static_cast<uint16_t>(std::stoi(url.port));
  arguments.listen.contentDir = arguments.service.contentDir;
  // Synced before the server listens, so that no commit waits for it.
  arguments.service.lengthensJournal = true;

  // Blocked before any thread starts, so that only the wait below hears them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  AllowManyConnections();

  Service service(arguments.service);
  if (arguments.now) service.SetTime(*arguments.now);
  if (arguments.demo) service.SeedDemo();
  WebSockets sockets(kConnectionThreads);
  const uint16_t port = sockets.Serve(service, arguments.listen);
  const bool isIpv6 = url.host.find(':') != std::string::npos;
  fmt::print("listening on {}{}:{}\n", scheme, isIpv6 ? "[" + url.host + "]" : url.host, port);
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
}

CLI::App* AddCommand(CLI::App& app, Arguments& arguments, const char* name, const char* description) {
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("--store", arguments.service.store, "A SQLite file, or postgresql://...")
      ->envname("ZEMBREL_STORE")
      ->required();
  return command;
}

void AddServe(CLI::App& app, Arguments& arguments) {
  CLI::App* serve = AddCommand(app, arguments, "serve", "Serve players until interrupted");
  serve->add_option("--listen", arguments.endpoint, "ADDRESS:PORT; port 0 picks a free one")->capture_default_str();
  auto* certificate = serve->add_option("--certificate", arguments.listen.certificateChain, "PEM chain, to speak wss");
  auto* key = serve->add_option("--key", arguments.listen.privateKey, "The certificate's PEM key");
  certificate->needs(key)->check(CLI::ExistingFile);
  key->needs(certificate)->check(CLI::ExistingFile);
  serve->add_option("--content", arguments.service.contentDir, "The folder of bundles that players download");
  serve->add_flag("--demo", arguments.demo, "Add the demonstration players and clans first");
  auto* testClock =
      serve->add_flag("--test-clock", arguments.service.testClock, "Let any client set the clock; for tests");
  serve->add_option("--now", arguments.now, "Stop the test clock at these Unix milliseconds")->needs(testClock);
  serve->callback([&] { Serve(arguments); });
}

// Runs an operator's command on a service of its own. On a full disk even opening a SQLite store needs room, for its
// journal and its shared index, so a command that cannot open it spends the store's reserve and opens it again.
void AsOperator(const ServiceOptions& options, const std::function<void(Service&)>& command) {
  std::optional<Service> service;
  try {
    service.emplace(options);
  } catch (const StoreError& error) {
    if (!error.IsFullDisk() || !ReleaseSqliteReserve(options.store)) throw;
    fmt::print(stderr,
               "zembrel-server: the disk is full: this command used the space kept aside for it. Free space on the "
               "disk, then restart the server to keep it aside again\n");
    service.emplace(options);
  }
  command(*service);
}

void AddOperatorCommands(CLI::App& app, Arguments& arguments) {
  CLI::App* get = AddCommand(app, arguments, "get", "Print a node as JSON");
  get->add_option("path", arguments.path, "Such as env, or / for everything")->required();
  get->callback([&] {
    AsOperator(arguments.service, [&](Service& service) { fmt::print("{}\n", service.Get(arguments.path).ToJson()); });
  });

  CLI::App* set = AddCommand(app, arguments, "set", "Replace a node; connected players hear of it at once");
  set->add_option("path", arguments.path, "Such as env/clanCapacity")->required();
  set->add_option("json", arguments.json, "The new value; null removes the node")->required();
  set->callback([&] {
    AsOperator(arguments.service,
               [&](Service& service) { service.Set(arguments.path, Value::FromJson(arguments.json)); });
  });

  AddCommand(app, arguments, "seed-demo", "Add the demonstration players and clans")->callback([&] {
    AsOperator(arguments.service, [](Service& service) { service.SeedDemo(); });
  });

  CLI::App* grant =
      AddCommand(app, arguments, "grant-developer", "Lift the rules for a player, from the next connection");
  grant->add_option("uid", arguments.uid, "The player's id")->required();
  grant->add_flag("--revoke", arguments.revoke, "Take the right away again");
  grant->callback([&] {
    AsOperator(arguments.service, [&](Service& service) { service.SetDeveloper(arguments.uid, !arguments.revoke); });
  });

  CLI::App* salvage =
      AddCommand(app, arguments, "salvage", "Copy what a damaged SQLite store still holds into a new one");
  salvage->add_option("--to", arguments.salvageTo, "The new SQLite file")->required();
  salvage->callback([&] {
    const SalvageReport report = SalvageSqliteStore(arguments.service.store, arguments.salvageTo);
    fmt::print("copied {} rows to {}; {} could not be read, and {} damaged stretches were passed over\n", report.copied,
               arguments.salvageTo, report.unreadable, report.damagedStretches);
    // Starting on it builds the indexes anew and checks it.
    Service checked({.store = arguments.salvageTo});
  });
}

}  // namespace

int main(int argc, char** argv) {
  // A vanished client and a full disk are errors of one request, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  Arguments arguments;
  arguments.service.contentDir = DefaultContentDir();
  CLI::App app("Zembrel's realtime service: database, sign-in, remote configuration and bundles");
  app.require_subcommand(1);
  AddServe(app, arguments);
  AddOperatorCommands(app, arguments);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  } catch (const StoreError& error) {
    fmt::print(stderr, "zembrel-server: {}\n", error.what());
    if (error.IsDamaged()) {
      fmt::print(stderr,
                 "The store is left as it is, and nothing was served from it. To go on with what can still be read:\n"
                 "  zembrel-server salvage --store {} --to recovered.db\n"
                 "then start on recovered.db, and keep the damaged file until players have checked their progress.\n",
                 arguments.service.store);
    }
    return EXIT_FAILURE;
  } catch (const std::exception& error) {
    fmt::print(stderr, "zembrel-server: {}\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
