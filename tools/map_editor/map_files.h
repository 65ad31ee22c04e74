#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zembrel {
class Object;
}

// The city levels' authoring operations over pictures, names and folders. A map picture is named
// "<map>_<variant>[_...].png"; the variant "Normal" or "Filp" marks a base map, "Filp" one drawn mirrored, which
// stands turned half round. Failures are logged and answered as false or nothing; none is thrown.
namespace zembrel::map_editor {

// The name of the folder that holds the file: "art/city/roads.png" gives "city".
std::string GetProjectParentName(const std::filesystem::path& filePath);
// Two levels up: "art/city/roads.png" gives "art".
std::filesystem::path GetParentDirectory(const std::filesystem::path& path);
// "Shop_Red_2" gives "Shop_Red"; a name without "_" is given back whole.
std::string GetNameWithoutLastUnderscore(std::string_view name);
// "Shop_Red_2" gives "Shop"; a name without "_" is given back whole.
std::string GetNameBeforeFirstUnderscore(std::string_view name);

// Whether the part of the name after its first "_" (up to the next) is "Filp" or "Normal".
bool CheckIsBaseMap(std::string_view fileName);
// For a base map, stands `map` the way its variant says, turned half round about the vertical for "Filp" and
// unturned for "Normal", and answers whether it is "Filp". Any other name answers false and leaves `map` alone.
bool CheckIsFilpMap(std::string_view fileName, Object& map);

// True when every path is a folder that exists; the first that is not is logged.
bool CheckFilePath(const std::vector<std::filesystem::path>& paths);
// The names, without extension, of the folder's files that match `pattern` ("*" any run, "?" one character), by name.
std::vector<std::string> GetFileNamesWithoutExtension(const std::filesystem::path& path, std::string_view pattern);
std::string GetFileNameWithoutPathAndExtension(const std::filesystem::path& path);
std::vector<std::string> GetFileNamesWithoutPathAndExtension(const std::vector<std::filesystem::path>& paths);

// The pictures ("*.png") of `path`, by name. With `incrementalUpdate`, only those that have no level template
// ("<name>.xml") in `targetPath` yet; what is new is logged. Nothing, logged, when `path` is no folder.
std::optional<std::vector<std::filesystem::path>> GetFilesInFolder(const std::filesystem::path& path,
                                                                   const std::filesystem::path& targetPath,
                                                                   bool incrementalUpdate);

// Draws the running world's screen into a PNG file, as the headless renderer sees it, and logs where.
void CaptureScreenshot(const std::filesystem::path& path);

}  // namespace zembrel::map_editor
