#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "realtime/model/value.h"

namespace zembrel::realtime {

// How many bytes of a file one answer of the service holds at most.
inline constexpr int64_t kContentPieceBytes = 384 * 1024;

// The piece of a file below `folder` that starts at `offset`, of at most `length` bytes (and at most
// kContentPieceBytes): {size: of the whole file, data: base64}. A `length` of 0 asks for the size alone.
// Throws Error, also for a name or a link that leads out of the folder, or an offset past the end.
Value ReadContent(const std::filesystem::path& folder, std::string_view name, int64_t offset,
                  int64_t length = kContentPieceBytes);

// Where the content folder's files are served over HTTP, for downloads that go on where they stopped: a file's name in
// the folder follows this.
inline constexpr std::string_view kContentHttpPath = "/Bundles/";

// A name of the content folder as it stands in a URL's path: every byte but letters, digits, "-._~" and the slashes
// between names as %XX, so that a space, "?", "#" or "%" in a file's name reaches the server as part of the name.
std::string EscapeContentName(std::string_view name);
// Back again. A "%" that two hex digits do not follow stays as it is, as a name that was never escaped has it.
std::string UnescapeContentName(std::string_view escaped);

// A file of the content folder, open for reading pieces of it from any thread.
class ContentFile {
 public:
  // Throws Error(NotFound) if it cannot be opened, and Error(Busy) if the process has no descriptor to spare for it.
  explicit ContentFile(const std::filesystem::path& file);
  ContentFile(const ContentFile&) = delete;
  ~ContentFile();

  int64_t Size() const { return size; }
  // Up to `length` bytes from `offset` on: fewer only at the end of the file. Throws Error(Storage).
  std::string Read(int64_t offset, int64_t length) const;
  // Sends up to `length` bytes from `offset` on straight into a non-blocking `socket`, as many as it takes now, with no
  // copy in this process: fewer, or 0, once it is full. Throws Error(Storage) if the file cannot be read or has shrunk,
  // and Error(Offline) if the socket has failed or its reader has gone.
  int64_t SendTo(int socket, int64_t offset, int64_t length) const;
  // Whether the file still holds its bytes up to `end`, as it did when it was opened.
  bool StillReaches(int64_t end) const;

 private:
  int descriptor = -1;
  int64_t size = 0;
};

// An HTTP answer for one file of the content folder. Its body is not read here: it is `contentLength` bytes of `file`
// from `offset` on, which the caller sends a piece at a time, and none for a HEAD.
struct ContentReply {
  int status = 200;
  int64_t contentLength = 0;                // of the body that a GET gets, also for a HEAD
  int64_t offset = 0;                       // where that body starts in the file
  std::string contentRange;                 // "bytes 400-999/1000" with a 206
  std::shared_ptr<const ContentFile> file;  // with a 200 or a 206 of a file
  std::string body;                         // only from the answer for bytes in memory
};

// HEAD and GET of a file of `size` bytes. "Range: bytes=FROM-TO" or "bytes=FROM-" asks for a part, answered with a
// 206: TO at or past the end means the rest, FROM past the end is a 416. A range that is not of that form is ignored,
// as HTTP has it, and the whole file comes with a 200.
ContentReply AnswerContentRequest(std::string_view range, int64_t size);
// The same for a file whose bytes are at hand, with its body unless `head`: for stand-ins of the content server.
ContentReply AnswerContentRequest(bool head, std::string_view range, std::string_view file);
// The same for `target`, kContentHttpPath and an escaped name below `folder` (a query is ignored; a name that, read
// back, names no file is looked for as it came): 404 for no such file or a name that leads out of the folder, 405 for a
// method other than HEAD and GET. kContentHttpPath alone, the folder, answers 200 with an empty body while the folder
// exists, and 503 when the server has no descriptor to spare for the file. Opens the file, and reads none of it.
ContentReply AnswerContentRequest(const std::filesystem::path& folder, std::string_view method, std::string_view target,
                                  std::string_view range);

}  // namespace zembrel::realtime
