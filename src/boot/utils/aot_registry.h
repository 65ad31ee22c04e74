#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/date_time.h"

// The boot utilities that the rest of the game reaches by name, and the paths and files they work on. Every path is
// relative to the data folder, and one that would leave it is refused.
namespace zembrel::boot::AOTUtils {

using Bytes = std::vector<std::uint8_t>;

void SetData(const std::string& key, std::any val);
std::any GetData(const std::string& key, std::any defaultVal = {});

// Registers the scrambling routines under their names: "sb" and "ss" (key bytes and key text of a text and a
// length), "es" and "ds" (a text scrambled and restored), "eb" and "db" (bytes, in place), "ef" (a file of the data
// folder, or every file under a folder of it, in place), "lft" and "lfb" (a scrambled file's text or bytes).
void Init();
// The registered routine `name` run with `parameters`; empty for an unknown name, a routine of another kind or
// parameters of the wrong kinds. "eb" and "db" give back the bytes, changed.
std::any Call(const std::string& name, const std::vector<std::any>& parameters);

// An object that writes itself as one JSON object and is read back from one: the frame's attribute hosts are.
template <class T>
concept JsonObject = requires(const T& object, std::string_view json) {
  { object.SaveToString() } -> std::convertible_to<std::string>;
  { T::template LoadFromString<T>(json) } -> std::convertible_to<std::shared_ptr<T>>;
};

// Whether the text is one JSON object.
bool IsJsonObjectText(std::string_view json);

// The object as compact JSON.
template <JsonObject T>
std::string GetJsonFromObject(const T& object) {
  return object.SaveToString();
}
// The object that the text holds; `defualtVal` when the text is not a JSON object or cannot be read as a T.
template <JsonObject T>
std::shared_ptr<T> GetObjectFromJson(std::string_view json, std::shared_ptr<T> defualtVal) {
  if (!IsJsonObjectText(json)) return defualtVal;
  try {
    return T::template LoadFromString<T>(json);
  } catch (const std::exception&) {
    return defualtVal;
  }
}

// Milliseconds since 1970 of that instant.
std::int64_t GetTimestampByDatetime(const DateTime& time);
// Empty pieces are dropped.
std::vector<std::string> SplitString(const std::string& str, const std::string& splitBy);
// The parts, each cleaned of doubled and outer separators, joined by `split`; with it before the first part and after
// the last when asked.
std::string CombineStr(const std::string& split, bool startAddSplit, bool endAddSplit,
                       const std::vector<std::string>& parts);
// The parts as they stand, one after another.
std::string CombineStr(const std::vector<std::string>& parts);
std::string CombinePath(const std::vector<std::string>& parts);
std::string CombinePath(bool startAddSplit, bool endAddSplit, const std::vector<std::string>& parts);
// The pieces of `anyPath` between `oldSplit`, joined by `newSplit`; empty when there is none.
std::string ConvertPath(const std::string& anyPath, const std::string& oldSplit, const std::string& newSplit,
                        bool addSplitBeforeFirst, bool addSplitBehindLast);
// The last piece between any of the separators ("/" when none is given).
std::string GetLastNameForPath(const std::string& anyPath, const std::vector<std::string>& splits = {});

struct ParsedPath {
  std::string directoryPath;  // Within the data folder, each piece followed by "/".
  std::string fileName;
};
// Throws InvalidArgument for a path without a file name or with a piece that leaves the folder ("..").
ParsedPath ParseRelativePath(const std::string& relativePathWithName);
// The same split of a path as it stands: the folder starts with "/" when the path does. Throws InvalidArgument for a
// path without a file name.
ParsedPath ParseAbsolutePath(const std::string& absolutePathWithName);

// A file of the data folder; none when it cannot be read.
std::optional<std::string> ReadFileTextInPersistent(const std::string& relativePathWithName);
std::optional<Bytes> ReadFileBytesInPersistent(const std::string& relativePathWithName);
// A GET of the address, waited for in place: the frame stops until it ends. An http or https address goes over the
// network (an address that the game serves itself is not answered in place); a file of the build's read-only streamed
// folder is read by its address, the platform's file prefix before its path, and any other file is refused. None for
// a request that fails to connect, an answer of 400 or above, or a file that cannot be read; a text loses its UTF-8
// byte-order mark. A request over the network that takes longer than `kInPlaceReadSeconds` in all, or whose answer
// grows beyond `kInPlaceReadBytes`, fails too.
inline constexpr float kInPlaceReadSeconds = 60;
inline constexpr std::size_t kInPlaceReadBytes = std::size_t{16} << 20;
std::optional<std::string> ReadFileTextByWebRequest(const std::string& getUrl);
// The same as bytes; empty for those failures.
Bytes ReadFileBytesByWebRequest(const std::string& getUrl);
// The data folder's copy when there is one that is not empty, else the copy in the read-only streamed folder, read by
// its address. A text that is empty there too is none; bytes come as the address gave them.
std::optional<std::string> GetFileTextByRelativePath(const std::string& relativeFilePath);
Bytes GetFileBytesByRelativePath(const std::string& relativeFilePath);
// Replaces or extends a file of the data folder, atomically.
void WriteStringToFileInPersistent(const std::string& relativePathWithName, const std::string& data, bool useAppend);

// The same files by their absolute paths. A path must lie inside the data folder, its links resolved: one outside it
// is refused with an error in the log, as a file that cannot be read gives none and a write that fails is logged.
// A text that starts with the UTF-8 byte-order mark is given without it.
std::optional<std::string> ReadFileText(const std::string& absPathWithName);
std::optional<Bytes> ReadFileBytes(const std::string& absPathWithName);
void WriteStringToFile(const std::string& absPathWithName, const std::string& data, bool useAppend);
// The name within the data folder of an absolute path, links resolved (all but a link that the path itself names, when
// `keepingLastLink`); none, with an error in the log, for a path outside it.
std::optional<std::string> NameInDataFolder(const std::string& absolutePath, bool keepingLastLink = false);

// A file of the data folder, by its absolute path, read as it is restored: every byte that `Read` delivers is XORed
// with the key byte at that byte's position in the file, so reads of any size give what one XOR of the whole file
// would. Throws InvalidArgument for a path outside the data folder and an `Error` for a file that cannot be opened;
// `Read` throws as the scrambler does for an empty key.
class XorReadStream {
 public:
  XorReadStream(Bytes xorCode, const std::string& path);

  // Up to `count` bytes into `array` from `offset`, as many as the file still has; 0 at its end.
  std::size_t Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count);
  // All that is left.
  Bytes ReadToEnd();

  const Bytes xorCode;

 private:
  std::ifstream file;
  std::size_t position = 0;
};

// "1,023.00B", "1.00KB", "1,024.00KB", "1.00MB": a unit is used up to and including 1024 of it. The number is written
// as the device's locale writes it ("1 023,00B" in French).
std::string GetSizeInfoByFileLength(std::int64_t lengthOfFile);
// The same in a locale such as "fr_FR".
std::string GetSizeInfoByFileLength(std::int64_t lengthOfFile, std::string_view locale);

}  // namespace zembrel::boot::AOTUtils
