/*
 * Answers the game's questions about the desktop it runs on and opens pages in the browser.
 * Nothing is cached, so an answer holds for the moment of the call, and the one stored flag, for a
 * local service, settles reachability before any interface is looked at. A browser starts as a
 * separate process, and a failed start is thrown as an `Error`.
 */
#include "engine/host/system_desktop.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

bool HasNetworkAddress() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) {
    return true;  // unknown: let the request find out
  }
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(first, freeifaddrs);
  // An interface has one entry per address, so one without an IP address is passed over and the
  // search goes on.
  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    const int family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
    const bool leadsOut = (entry->ifa_flags & IFF_RUNNING) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
    if (leadsOut && (family == AF_INET || family == AF_INET6)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string SystemDesktop::Locale() const {
  // The first variable that is set and not empty wins: an empty LC_ALL with LANG=de_DE.UTF-8 gives
  // `de_DE.UTF-8`, encoding suffix included.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

NetworkReachability SystemDesktop::Reachability() const {
  return serviceIsLocal || HasNetworkAddress() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                               : NetworkReachability::NotReachable;
}

std::string SystemDesktop::Clipboard() const {
  const std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), SDL_free);
  return text ? text.get() : "";
}

void SystemDesktop::SetClipboard(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

// The address is one argument of the opener and meets no shell.
void SystemDesktop::OpenInBrowser(const std::string& url) {
  std::string program = "xdg-open";
  std::string address = url;
  char* const arguments[] = {program.data(), address.data(), nullptr};

  // A browser outlives the game, and must not keep its files and connections open.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child keeps descriptors 0 to 2; those from 3 up are closed.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t child = 0;
  const int failure = posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    throw Error(fmt::format("{}: {}", program, std::generic_category().message(failure)));
  }
  // Without a wait the ended child would stay a zombie. The thread holds just a copy of the pid,
  // so it may outlive this object.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace zembrel
