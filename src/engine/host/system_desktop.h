#pragma once

#include "engine/host/desktop.h"

namespace zembrel {

// The player's real desktop. The clipboard needs an open `Window`.
class SystemDesktop final : public Desktop {
 public:
  // A game whose service is on this machine can always reach it, with or without a network.
  explicit SystemDesktop(bool serviceIsLocal) : serviceIsLocal(serviceIsLocal) {}

  std::string Locale() const override;
  NetworkReachability Reachability() const override;
  std::string Clipboard() const override;
  void SetClipboard(const std::string& text) override;
  void OpenInBrowser(const std::string& url) override;

 private:
  bool serviceIsLocal;
};

}  // namespace zembrel
