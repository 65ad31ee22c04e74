/*
 * Serves the files of one folder in two ways: as HTTP replies that describe a part of an open
 * file, and as base64 pieces inside a Value. Both resolve the name through Locate, which follows
 * links before it checks that the result lies below the folder. For HTTP, the method and prefix
 * are checked first, then the name is unescaped and opened as a ContentFile, and the range is
 * worked out against the size taken at that moment. The bytes come later, through Read or SendTo
 * on the same descriptor, so a file replaced under its name meanwhile does not mix into the
 * download.
 */
#include "realtime/service/content.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>

#include "realtime/model/protocol.h"

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error);
}

// Empty if there is no such file.
fs::path Locate(const fs::path& folder, const Path& name) {
  // Both paths are made canonical, so links and ".." are gone before they are compared. The
  // comparison goes by whole path components: "/data/files2/a" is not inside "/data/files", though
  // its text starts the same. A name that does not resolve leaves `file` empty, which fails the
  // same test.
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return {};
  const fs::path file = fs::canonical(root / name.ToString(), error);
  const bool isInside = std::ranges::mismatch(root, file).in1 == root.end();
  return isInside && fs::is_regular_file(file, error) ? file : fs::path();
}

struct Part {
  int64_t from = 0;
  std::optional<int64_t> to;  // inclusive
};

std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must fill the whole text, so "12x" gives none, and so does a number too large for
  // 64 bits. ParseRange then gives none as well, and the request is answered with the whole file.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "bytes=FROM-TO" or "bytes=FROM-"; none for anything else, several parts and suffix ranges included.
std::optional<Part> ParseRange(std::string_view range) {
  constexpr std::string_view kUnit = "bytes=";
  if (!range.starts_with(kUnit)) return std::nullopt;
  range.remove_prefix(kUnit.size());
  const size_t dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  // The first dash ends FROM, so FROM cannot be negative. In "bytes=-500" it is empty, which is
  // how a suffix range is turned away.
  const std::optional<int64_t> from = Number(range.substr(0, dash));
  if (!from) return std::nullopt;
  if (dash + 1 == range.size()) return Part{*from};
  const std::optional<int64_t> to = Number(range.substr(dash + 1));
  if (!to || *to < *from) return std::nullopt;
  return Part{*from, to};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapeContentName(std::string_view name) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const auto isKept = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~/").find(c) != std::string_view::npos;
  };
  std::string escaped;
  escaped.reserve(name.size());
  for (const char c : name) {
    if (isKept(c)) {
      escaped += c;
      continue;
    }
    // A plain char may be signed, and a byte above 0x7F would then give a negative index into
    // kHex. A space, 0x20, becomes "%20".
    const auto byte = static_cast<unsigned char>(c);
    escaped += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  }
  return escaped;
}

std::string UnescapeContentName(std::string_view escaped) {
  std::string name;
  name.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    // Two more characters must follow the "%", so the one that ends "100%" is kept. Decoded text
    // is not looked at again: "%2541" becomes "%41", not "A".
    const int high = escaped[i] == '%' && i + 2 < escaped.size() ? HexDigit(escaped[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(escaped[i + 2]) : -1;
    if (low < 0) {
      name += escaped[i];
      continue;
    }
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return name;
}

ContentReply AnswerContentRequest(std::string_view range, int64_t size) {
  ContentReply reply{.contentLength = size};
  if (const std::optional<Part> part = ParseRange(range)) {
    // An empty file has no first byte, so a well-formed range of it ends here too.
    if (part->from >= size) {
      return ContentReply{.status = 416, .contentRange = "bytes */" + std::to_string(size)};
    }
    // For 1000 bytes, "bytes=400-" and "bytes=400-5000" both give a last byte of 999, and so a
    // length of 600. TO is inclusive, hence the 1 added to the length.
    const int64_t last = std::min(part->to.value_or(size - 1), size - 1);
    reply.status = 206;
    reply.offset = part->from;
    reply.contentLength = last - part->from + 1;
    reply.contentRange =
        "bytes " + std::to_string(part->from) + "-" + std::to_string(last) + "/" + std::to_string(size);
  }
  return reply;
}

ContentReply AnswerContentRequest(bool head, std::string_view range, std::string_view file) {
  ContentReply reply = AnswerContentRequest(range, static_cast<int64_t>(file.size()));
  if (!head && reply.status != 416) {
    reply.body = file.substr(static_cast<size_t>(reply.offset), static_cast<size_t>(reply.contentLength));
  }
  return reply;
}

ContentFile::ContentFile(const fs::path& file) {
  descriptor = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // Only an open that fails sets errno: an empty name, of no file, leaves what the thread's last failure put there.
  if (descriptor < 0 && !file.empty() && (errno == EMFILE || errno == ENFILE)) {
    throw Error(ErrorCode::Busy, "The server has too many files open; try again in a moment");
  }
  struct stat status{};
  // The status is asked of the open descriptor, not of the name, so it describes the very file
  // that will be read. A constructor that throws gets no destructor call, so the descriptor has to
  // be closed by hand.
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (descriptor >= 0) ::close(descriptor);
    throw Error(ErrorCode::NotFound, "The server has no such file");
  }
  size = status.st_size;
}

ContentFile::~ContentFile() { ::close(descriptor); }

std::string ContentFile::Read(int64_t offset, int64_t length) const {
  // Of 1000 bytes, 500 from offset 900 on become 100. An offset past the end gives a negative
  // remainder, which is raised to 0 and yields an empty piece.
  std::string piece(static_cast<size_t>(std::clamp<int64_t>(std::min(length, size - offset), 0, size)), '\0');
  size_t got = 0;
  while (got < piece.size()) {
    // pread takes its own offset and leaves the descriptor's position alone, so threads that share
    // this file do not disturb one another. It may return less than was asked, hence the loop.
    const ssize_t read = pread(descriptor, piece.data() + got, piece.size() - got, offset + static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<size_t>(read);
  }
  // The file has shrunk since it was opened, or the disk failed.
  if (got < piece.size()) throw Error(ErrorCode::Storage, "The server cannot read the file");
  return piece;
}

int64_t ContentFile::SendTo(int socket, int64_t offset, int64_t length) const {
  length = std::clamp<int64_t>(std::min(length, size - offset), 0, size);
  int64_t sent = 0;
  while (sent < length) {
    // Given a pointer to an offset, sendfile reads from there and does not move the descriptor's
    // position, which other threads share.
    off_t at = static_cast<off_t>(offset + sent);
    const ssize_t went = sendfile(socket, descriptor, &at, static_cast<size_t>(length - sent));
    if (went < 0 && errno == EINTR) continue;
    // The socket is full. What has gone so far is returned, and the caller goes on later from
    // `offset` plus that count.
    if (went < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (went < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN || errno == EBADF)) {
      throw Error(ErrorCode::Offline, "The reader has gone");
    }
    // The file has shrunk since it was opened, or the disk failed.
    if (went <= 0) throw Error(ErrorCode::Storage, "The server cannot read the file");
    sent += went;
  }
  return sent;
}

bool ContentFile::StillReaches(int64_t end) const {
  struct stat status{};
  return fstat(descriptor, &status) == 0 && status.st_size >= end;
}

ContentReply AnswerContentRequest(const fs::path& folder, std::string_view method, std::string_view target,
                                  std::string_view range) {
  if (method != "GET" && method != "HEAD") return ContentReply{.status = 405};
  target = target.substr(0, target.find('?'));
  if (!target.starts_with(kContentHttpPath)) return ContentReply{.status = 404};
  target.remove_prefix(kContentHttpPath.size());
  // The folder itself answers, empty, so that a client can tell whether the files can be had.
  if (target.empty()) return IsFolder(folder) ? AnswerContentRequest(range, 0) : ContentReply{.status = 404};
  // The game asks for a name escaped; a build from before it did asked for the name as it stands. So a name that, read
  // back, names no file is looked for as it came, and a file whose own name holds "%20" still reaches an older game.
  const std::string name = UnescapeContentName(target);
  std::shared_ptr<const ContentFile> file;
  for (const std::string_view asked : {std::string_view(name), target}) {
    try {
      file = std::make_shared<const ContentFile>(Locate(folder, Path(asked)));
      break;
    } catch (const Error& error) {
      if (error.Code() == ErrorCode::Busy) return ContentReply{.status = 503};
      // Compares the text, so a name without escapes, the same in both forms, is tried once.
      // Otherwise the first failure falls through to the name as it came.
      if (asked == target) return ContentReply{.status = 404};
    }
  }
  ContentReply reply = AnswerContentRequest(range, file->Size());
  if (reply.status != 416) reply.file = std::move(file);
  return reply;
}

Value ReadContent(const fs::path& folder, std::string_view name, int64_t offset, int64_t length) {
  const Path path(name);
  // Opened at its end, so that tellg gives the size. If the open failed, `file` tests false below,
  // before the size is used.
  std::ifstream file(Locate(folder, path), std::ios::binary | std::ios::ate);
  const int64_t size = file.tellg();
  if (!file || offset < 0 || offset > size) {
    throw Error(ErrorCode::NotFound, "The server has no file \"" + path.ToString() + "\"");
  }
  // A negative length counts as 0, and a piece of 0 bytes still reports the size. With the default
  // length, offset 900,000 of a file of 1,000,000 bytes gives the last 100,000.
  const int64_t most = std::clamp<int64_t>(length, 0, kContentPieceBytes);
  std::string piece(static_cast<size_t>(std::min(most, size - offset)), '\0');
  if (!file.seekg(offset).read(piece.data(), static_cast<std::streamsize>(piece.size()))) {
    throw Error(ErrorCode::Storage, "The server cannot read \"" + path.ToString() + "\"");
  }
  return Value::Of({{"size", size}, {"data", ToBase64(piece)}});
}

}  // namespace zembrel::realtime
