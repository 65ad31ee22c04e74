#pragma once

#include <string>

#include "engine/host/desktop.h"

namespace zembrel {

class DataFolder;

// The machine that the game runs on: `Shared<Device>()`.
class Device {
 public:
  Device(Desktop& desktop, DataFolder& folder);

  // "pt_BR"; "en_US" when the system names none.
  std::string Locale() const;
  // "pt".
  std::string Language() const;
  // "Europe/Berlin".
  std::string TimeZone() const;
  // Made at random on first use and kept in the data folder, so two folders are two devices. One that is damaged, or a
  // folder or the like in its place, is replaced; one that cannot be read for another reason throws that `Error`.
  const std::string& UniqueId();
  NetworkReachability Reachability() const { return desktop.Reachability(); }

  std::string Clipboard() const { return desktop.Clipboard(); }
  void SetClipboard(const std::string& text) { desktop.SetClipboard(text); }
  // Opens an http or https address in the player's browser. Anything else is logged and answers false.
  bool OpenUrl(const std::string& url);

 private:
  Desktop& desktop;
  DataFolder& folder;
  std::string uniqueId;
};

// Whether the text is an http or https address with no blank or control character in it.
bool IsWebAddress(const std::string& url);

}  // namespace zembrel
