/*
 * Splits picture names at their underscores, lists folders through a small wildcard matcher, and
 * turns a map object to suit its name. Both listings go through FilesMatching, so they come back
 * sorted and without subfolders. The incremental listing compares stems across two folders,
 * pictures in one against templates in the other. Nothing is kept between calls.
 */
#include "map_editor/map_files.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "headless/screen.h"

namespace zembrel::map_editor {
namespace {

namespace fs = std::filesystem;

// Compared letter for letter with picture names, so a respelling here would leave mirrored maps
// unrecognised.
constexpr std::string_view kFlipped = "Filp";
constexpr std::string_view kUnflipped = "Normal";
constexpr float kHalfTurn = 180;

// The part after the first "_", up to the next; nothing when the name has no "_".
std::optional<std::string_view> Variant(std::string_view name) {
  const size_t first = name.find('_');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view rest = name.substr(first + 1);
  // Without a second "_" the count is npos and the rest is taken whole: "Road_Filp" and
  // "Road_Filp_2" both give "Filp". The view points into `name`, which must outlive it.
  return rest.substr(0, rest.find('_'));
}

bool Matches(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    // The star tries each length, the whole text included, so that a closing "*" can match. For
    // "a.png" against "*.png", skip 0 fails at "a" and skip 1 leaves ".png", which matches.
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (Matches(text.substr(skip), pattern.substr(1))) return true;
    }
    return false;
  }
  return !text.empty() && (pattern.front() == '?' || pattern.front() == text.front()) &&
         Matches(text.substr(1), pattern.substr(1));
}

// The folder's files that match, by name.
std::vector<fs::path> FilesMatching(const fs::path& folder, std::string_view pattern) {
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty range, hence no files.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && Matches(entry.path().filename().string(), pattern)) files.push_back(entry.path());
  }
  // Directory iteration has no promised order.
  std::ranges::sort(files);
  return files;
}

}  // namespace

std::string GetProjectParentName(const fs::path& filePath) { return filePath.parent_path().filename().string(); }

fs::path GetParentDirectory(const fs::path& path) { return path.parent_path().parent_path(); }

std::string GetNameWithoutLastUnderscore(std::string_view name) {
  return std::string(name.substr(0, std::min(name.rfind('_'), name.size())));
}

std::string GetNameBeforeFirstUnderscore(std::string_view name) { return std::string(name.substr(0, name.find('_'))); }

bool CheckIsBaseMap(std::string_view fileName) {
  const std::optional<std::string_view> variant = Variant(fileName);
  // An empty optional equals neither word. Names are expected without extension: "Road_Filp.png"
  // has the variant "Filp.png" and is no base map.
  return variant == kFlipped || variant == kUnflipped;
}

bool CheckIsFilpMap(std::string_view fileName, Object& map) {
  if (!CheckIsBaseMap(fileName)) return false;
  const bool flipped = Variant(fileName) == kFlipped;
  // Zero is set too, so an object turned earlier does not keep its half turn.
  map.SetWorldRotation(QuatFromEuler(Vec3(0, flipped ? kHalfTurn : 0, 0)));
  return flipped;
}

bool CheckFilePath(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      LogError("文件路径有误，请检查： {}", path.string());
      return false;
    }
  }
  return true;
}

std::vector<std::string> GetFileNamesWithoutExtension(const fs::path& path, std::string_view pattern) {
  std::vector<std::string> names;
  for (const fs::path& file : FilesMatching(path, pattern)) names.push_back(file.stem().string());
  return names;
}

std::string GetFileNameWithoutPathAndExtension(const fs::path& path) { return path.stem().string(); }

std::vector<std::string> GetFileNamesWithoutPathAndExtension(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(GetFileNameWithoutPathAndExtension(path));
  return names;
}

std::optional<std::vector<fs::path>> GetFilesInFolder(const fs::path& path, const fs::path& targetPath,
                                                      bool incrementalUpdate) {
  std::error_code error;
  if (!fs::is_directory(path, error)) {
    LogError("找不到路径：{}", path.string());
    return std::nullopt;
  }
  std::vector<fs::path> pictures = FilesMatching(path, "*.png");
  if (!incrementalUpdate) return pictures;
  LogInfo("使用增量更新");
  // A missing target folder yields no names, so every picture then counts as new.
  const std::vector<std::string> made = GetFileNamesWithoutExtension(targetPath, "*.xml");
  std::erase_if(pictures, [&](const fs::path& picture) {
    // Only stems count: "shop.png" is dropped once "shop.xml" exists, even if the picture has
    // changed since.
    return std::ranges::find(made, picture.stem().string()) != made.end();
  });
  if (pictures.empty()) {
    LogInfo("没有新增的文件");
  } else {
    std::string listed;
    for (const fs::path& picture : pictures) listed += (listed.empty() ? "" : ", ") + picture.string();
    LogInfo("新增的文件: {}", listed);
  }
  return pictures;
}

void CaptureScreenshot(const fs::path& path) {
  headless::SaveScreenshot(path);
  LogInfo("已截图，保存到：{}", path.string());
}

}  // namespace zembrel::map_editor
