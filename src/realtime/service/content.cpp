#include "realtime/service/content.h"

#include <algorithm>
#include <fstream>

#include "realtime/model/protocol.h"

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPieceBytes = 384 * 1024;

// Empty if there is no such file.
fs::path Locate(const fs::path& folder, const Path& name) {
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return {};
  const fs::path file = fs::canonical(root / name.ToString(), error);
  const bool isInside = std::ranges::mismatch(root, file).in1 == root.end();
  return isInside && fs::is_regular_file(file, error) ? file : fs::path();
}

}  // namespace

Value ReadContent(const fs::path& folder, std::string_view name, int64_t offset) {
  const Path path(name);
  std::ifstream file(Locate(folder, path), std::ios::binary | std::ios::ate);
  const int64_t size = file.tellg();
  if (!file || offset < 0 || offset > size) {
    throw Error(ErrorCode::NotFound, "The server has no file \"" + path.ToString() + "\"");
  }
  std::string piece(std::min(kPieceBytes, static_cast<size_t>(size - offset)), '\0');
  if (!file.seekg(offset).read(piece.data(), static_cast<std::streamsize>(piece.size()))) {
    throw Error(ErrorCode::Storage, "The server cannot read \"" + path.ToString() + "\"");
  }
  return Value::Of({{"size", size}, {"data", ToBase64(piece)}});
}

}  // namespace zembrel::realtime
