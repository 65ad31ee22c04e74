#pragma once

#include <string>

namespace zembrel::screens {

// The product's addresses on the web, from assets/settings/links.ini: `Shared<Links>()`. Any may be empty; they are
// opened with social::OpenLink.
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

}  // namespace zembrel::screens
