#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zembrel {

struct WebRequest {
  enum class Method { Get, Head };

  std::string url;
  Method method = Method::Get;
  std::map<std::string, std::string> headers;
  // For the whole request. With 0 it fails only when the server falls silent for half a minute.
  float timeoutSeconds = 0;
  // Called on the main thread as the body arrives; `total` is 0 while it is not known.
  std::function<void(std::int64_t received, std::int64_t total)> onProgress;
};

struct WebResponse {
  // Whatever the case of the name.
  std::optional<std::string> Header(const std::string& name) const;

  int status = 200;
  std::string body;
  std::map<std::string, std::string> headers;
};

}  // namespace zembrel
