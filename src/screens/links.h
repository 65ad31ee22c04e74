#pragma once

#include <string>

namespace zembrel::screens {

// The product's addresses on the web, from assets/settings/links.ini: `Shared<Links>()`. Any may be empty.
struct Links {
  Links();

  // Empty without a web site.
  std::string Page(const std::string& file) const;
  // The store page for the platform that the game runs on.
  const std::string& Store() const;

  std::string website;
  std::string androidURL;
  std::string iOSURL;
};

// Opens the address in the player's browser. One that is empty or cannot be opened gives a toast instead.
void OpenLink(const std::string& url);

}  // namespace zembrel::screens
