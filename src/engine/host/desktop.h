#pragma once

#include <string>
#include <vector>

namespace zembrel {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// What lies around the game on the player's machine. Game code asks `Device`.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // As the system names it: "pt_BR.UTF-8".
  virtual std::string Locale() const = 0;
  virtual NetworkReachability Reachability() const = 0;
  virtual std::string Clipboard() const = 0;
  virtual void SetClipboard(const std::string& text) = 0;
  // Throws when no browser can be started.
  virtual void OpenInBrowser(const std::string& url) = 0;
};

// A desktop made of plain values, which tests set and inspect: `Shared<VirtualDesktop>()` when there is no window.
struct VirtualDesktop final : Desktop {
  std::string Locale() const override { return locale; }
  NetworkReachability Reachability() const override { return reachability; }
  std::string Clipboard() const override { return clipboard; }
  void SetClipboard(const std::string& text) override { clipboard = text; }
  void OpenInBrowser(const std::string& url) override { openedLinks.push_back(url); }

  std::string locale = "en_US.UTF-8";
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::string clipboard;
  std::vector<std::string> openedLinks;
};

}  // namespace zembrel
