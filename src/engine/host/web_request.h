#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
  // When set, the body comes here piece by piece on the main thread, with the answer's status, and the response's
  // `body` stays empty. A transfer that breaks off has then handed over every byte that came before it did.
  std::function<void(int status, std::string_view piece)> onBody;
};

struct WebResponse {
  // Whatever the case of the name.
  std::optional<std::string> Header(const std::string& name) const;

  int status = 200;
  std::string body;
  std::map<std::string, std::string> headers;
};

}  // namespace zembrel
