/*
 * Splits a WebSocket address into its parts with one regular expression that must match the whole
 * text, then fills in a port or target left out.
 */
#include <regex>

#include "realtime/model/error.h"
#include "realtime/service/websocket.h"

namespace zembrel::realtime {

ServerUrl ServerUrl::Parse(const std::string& text) {
  constexpr size_t kMaxLength = 1024;
  const std::regex form(R"(ws(s?)://(?:([A-Za-z0-9._-]+)|\[([0-9A-Fa-f:.]+)\])(?::([0-9]{1,5}))?(/[!-~]*)?)");
  std::smatch parts;
  // The length comes first, which bounds the matcher's work. Five digits at most cannot overflow
  // stoi, and 65536 is refused.
  if (text.size() > kMaxLength || !std::regex_match(text, parts, form) ||
      (parts[4].matched && std::stoi(parts[4]) > UINT16_MAX)) {
    throw Error(ErrorCode::InvalidArgument, "A server's address looks like ws://host:port or wss://host:port");
  }
  // Only one of groups 2 and 3 can match, so together they are the host: [::1] gives ::1.
  ServerUrl url{parts[1].length() > 0, parts[2].str() + parts[3].str(), parts[4], parts[5]};
  if (url.port.empty()) url.port = url.secure ? "443" : "80";
  if (url.target.empty()) url.target = "/";
  return url;
}

}  // namespace zembrel::realtime
