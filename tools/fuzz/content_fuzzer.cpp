// Feeds arbitrary HTTP requests of content files, and requests of their pieces, to the server's answers. The input is
// lines: method, target, range, then the offset and length of a piece. A fault is an exception other than an Error, a
// reply whose part lies outside its file, a Content-Range that says otherwise than the part sent, and any byte of a
// file outside the content folder.
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/lines.h"
#include "realtime/model/protocol.h"
#include "realtime/service/content.h"

namespace {

namespace fs = std::filesystem;
using namespace zembrel::realtime;
using zembrel::fuzz::NextLine;

constexpr std::string_view kSecret = "outside the folder";
constexpr std::string_view kManifest = R"({"version":"3","files":[{"path":"data/levels.json","size":11}]})";

void Check(bool holds) {
  if (!holds) std::abort();
}

void Put(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A content folder with a file, a folder, an empty file, and links that lead out of it; beside it, a file that must
// never be served.
fs::path MakeFolder() {
  const fs::path root = fs::temp_directory_path() / ("content-fuzzer-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path folder = root / "content";
  Put(folder / "droviq" / "manifest.json", kManifest);
  Put(folder / "droviq" / "empty", "");
  Put(root / "secret", kSecret);
  fs::create_symlink(root / "secret", folder / "droviq" / "out");
  fs::create_directory_symlink(root, folder / "up");
  return folder;
}

const fs::path& Folder() {
  static const fs::path folder = MakeFolder();
  static const struct Cleanup {
    ~Cleanup() { fs::remove_all(folder.parent_path()); }
  } cleanup;
  return folder;
}

int64_t Number(std::string_view text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

void CheckPart(const ContentReply& reply, int64_t size) {
  Check(reply.offset >= 0 && reply.contentLength >= 0 && reply.offset <= size - reply.contentLength);
  if (reply.status == 200) Check(reply.offset == 0 && reply.contentLength == size && reply.contentRange.empty());
  if (reply.status == 206) {
    Check(reply.contentLength > 0);
    Check(reply.contentRange == "bytes " + std::to_string(reply.offset) + "-" +
                                    std::to_string(reply.offset + reply.contentLength - 1) + "/" +
                                    std::to_string(size));
  }
}

void TryRange(std::string_view range) {
  const ContentReply reply = AnswerContentRequest(false, range, kManifest);
  const auto size = static_cast<int64_t>(kManifest.size());
  Check(reply.status == 200 || reply.status == 206 || reply.status == 416);
  if (reply.status == 416) return Check(reply.body.empty() && reply.contentRange == "bytes */" + std::to_string(size));
  CheckPart(reply, size);
  Check(reply.body == kManifest.substr(static_cast<size_t>(reply.offset), static_cast<size_t>(reply.contentLength)));
}

void TryRequest(std::string_view method, std::string_view target, std::string_view range) {
  const ContentReply reply = AnswerContentRequest(Folder(), method, target, range);
  Check(reply.body.empty());
  if (!reply.file) return Check((reply.status != 200 && reply.status != 206) || reply.contentLength == 0);
  Check(reply.status == 200 || reply.status == 206);
  CheckPart(reply, reply.file->Size());
  Check(reply.file->Read(0, reply.file->Size()).find(kSecret) == std::string::npos);
}

void TryPiece(std::string_view name, int64_t offset, int64_t length) {
  Value piece;
  try {
    piece = ReadContent(Folder(), name, offset, length);
  } catch (const Error&) {
    return;
  }
  const std::string data = FromBase64(piece["data"].AsString());
  Check(data.find(kSecret) == std::string::npos);
  Check(static_cast<int64_t>(data.size()) <= std::clamp<int64_t>(length, 0, kContentPieceBytes));
  Check(offset + static_cast<int64_t>(data.size()) <= piece["size"].AsInt());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  std::string_view input(bytes, size);
  const std::string_view method = NextLine(input);
  const std::string_view target = NextLine(input);
  const std::string_view range = NextLine(input);
  const int64_t offset = Number(NextLine(input));
  const int64_t length = Number(NextLine(input));
  TryRange(range);
  TryRequest(method, target, range);
  std::string_view name = target;
  if (name.starts_with(kContentHttpPath)) name.remove_prefix(kContentHttpPath.size());
  TryPiece(name, offset, length);
  return 0;
}
