#include "boot/utils/aot_registry.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "boot/utils/aot_const.h"
#include "boot/utils/scrambler.h"
#include "engine/core/errors.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/data_folder.h"
#include "engine/host/device.h"
#include "engine/host/http_transfer.h"
#include "engine/host/web.h"

namespace zembrel::boot::AOTUtils {
namespace {

constexpr size_t kFileKeyLength = 16;

using TextAndLength = std::function<std::any(const std::string&, int)>;
using TwoTexts = std::function<std::string(const std::string&, const std::string&)>;
using BytesAndText = std::function<void(Bytes&, const std::string&)>;
using OnePath = std::function<std::any(const std::string&)>;

struct Registry {
  std::map<std::string, std::any, std::less<>> data;
};

Registry& TheRegistry() { return Shared<Registry>(); }

template <class T>
const T* As(const std::vector<std::any>& parameters, size_t i) {
  return i < parameters.size() ? std::any_cast<T>(&parameters[i]) : nullptr;
}

Bytes FileKey(const std::string& relativePath) {
  return scrambler::KeyBytes(ToLower(GetLastNameForPath(relativePath)), kFileKeyLength);
}

// Every file of the data folder under `path`, or the file itself: a name in the folder or an absolute path inside it.
// Links are followed only as far as they stay in the folder, so that nothing of the player's outside it is changed.
// The folder itself is not scrambled whole: it holds the player's record and the lock against a second copy.
void ScrambleFiles(const std::string& path) {
  DataFolder& folder = Shared<DataFolder>();
  std::filesystem::path given = std::filesystem::path(path).is_absolute()
                                    ? std::filesystem::path(path)
                                    : folder.Path() / ConvertPath(path, "\\", "/", false, false);
  given = given.lexically_normal();
  if (given.filename().empty()) given = given.parent_path();
  if (std::error_code missing; std::filesystem::equivalent(given, folder.Path(), missing)) {
    return LogError("\"{}\" is the data folder itself; only a file or a folder in it is scrambled", path);
  }
  const std::optional<std::string> target = NameInDataFolder(given.string());
  if (!target) return;
  // Each file with the name its key is made of, and written under that name, whatever a link leads to.
  std::vector<std::pair<std::string, std::string>> files;
  const std::filesystem::path root = folder.Path() / *target;
  std::error_code unseen;
  if (std::filesystem::is_regular_file(root, unseen)) {
    // As in the walk below, a link to another file of the folder is replaced by a scrambled copy, and its target kept.
    const std::optional<std::string> name = NameInDataFolder(given.string(), true);
    if (!name) return;
    files.emplace_back(*name, given.filename().string());
  } else if (std::filesystem::is_directory(root, unseen)) {
    // Each by its own name, so that a link to another file of the folder is not taken for that file too. A folder
    // that cannot be read is left out, and the rest is scrambled.
    std::error_code failure;
    std::filesystem::recursive_directory_iterator walk(root, failure);
    for (; !failure && walk != std::filesystem::recursive_directory_iterator(); walk.increment(failure)) {
      const std::filesystem::directory_entry& entry = *walk;
      std::error_code unread;
      if (entry.is_directory(unread) && !entry.is_symlink(unread)) {
        if (const std::filesystem::directory_iterator probe(entry.path(), unread); unread) {
          LogError("\"{}\" cannot be read ({}); its files are not scrambled", entry.path().string(), unread.message());
          walk.disable_recursion_pending();
        }
        continue;
      }
      if (!entry.is_regular_file(unread) || !NameInDataFolder(entry.path().string())) continue;
      files.emplace_back(entry.path().lexically_relative(folder.Path()).generic_string(),
                         entry.path().filename().string());
    }
    if (failure) {
      LogError("\"{}\" cannot be read through ({}); only the files found before are scrambled", root.string(),
               failure.message());
    }
  }
  // All are read before any is written, so that a file that a link also names is scrambled from what it held.
  std::vector<std::pair<std::string, Bytes>> scrambled;
  for (const auto& [file, keyName] : files) {
    if (file.find(".meta") != std::string::npos) continue;
    std::optional<std::string> content;
    try {
      content = folder.Read(file);
    } catch (const Error& error) {
      LogError("\"{}\" cannot be read ({}); it is not scrambled", file, error.what());
    }
    if (!content) continue;
    Bytes bytes(content->begin(), content->end());
    scrambler::ScrambleFileContent(bytes, std::filesystem::path(keyName));
    scrambled.emplace_back(file, std::move(bytes));
  }
  for (const auto& [file, bytes] : scrambled) folder.Write(file, std::string(bytes.begin(), bytes.end()));
}

constexpr int kFirstErrorStatus = 400;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The platform's prefix of a file's address and the read-only streamed folder, ending in "/", as the start scene's
// constants give them; without those, the Linux player's: no prefix, and the folder of the build's baked assets.
struct StreamedFolder {
  std::string urlPrefix;
  std::string folder;
};

StreamedFolder Streamed() {
  if (const Ref<AotConst> aot = AotConst::Its()) return {aot->GetFileUrlPrefix(), aot->GetReadOnlyStreamingDirPath()};
  return {"", AssetFolder().generic_string() + "/"};
}

// A file of the streamed folder by its address: the path after "file://" or "jar:file://", or the path alone. The
// folder is the build's own, so a path that leaves it, by ".." or by a link, is refused.
std::optional<std::string> ReadStreamedFile(const std::string& url) {
  std::string_view path = url;
  for (const std::string_view prefix : {"jar:file://", "file://"}) {
    if (path.starts_with(prefix)) {
      path.remove_prefix(prefix.size());
      break;
    }
  }
  std::error_code rootFailed;
  std::error_code fileFailed;
  const std::filesystem::path root = std::filesystem::weakly_canonical(Streamed().folder, rootFailed);
  const std::filesystem::path file = std::filesystem::weakly_canonical(std::filesystem::path(path), fileFailed);
  const std::filesystem::path inside = file.lexically_relative(root);
  if (rootFailed || fileFailed || !std::filesystem::path(path).is_absolute() || inside.empty() ||
      *inside.begin() == ".." || inside == ".") {
    LogError("\"{}\" names no file of the streamed folder {}; only those are read by a file address", url,
             root.string());
    return std::nullopt;
  }
  // Most files have no shipped copy, so a missing one is no fault. Opening a pipe would wait for a writer.
  std::error_code unseen;
  if (!std::filesystem::exists(file, unseen)) return std::nullopt;
  if (!std::filesystem::is_regular_file(file, unseen)) {
    LogWarning("{} cannot be read: it is no file", url);
    return std::nullopt;
  }
  std::ifstream stream(file, std::ios::binary);
  std::string content{std::istreambuf_iterator<char>(stream), {}};
  if (!stream && !stream.eof()) {
    LogWarning("{} cannot be read", url);
    return std::nullopt;
  }
  return content;
}

// One GET over the network, polled until it ends without giving the frame back. The frame stands still meanwhile, so
// a server that trickles or never stops is given up on as one that fails.
std::optional<std::string> GetInPlace(const std::string& url) {
  try {
    std::string body;
    bool tooLarge = false;
    HttpTransfer transfer(WebRequest{
        .url = url, .timeoutSeconds = kInPlaceReadSeconds, .onBody = [&body, &tooLarge](int, std::string_view piece) {
          tooLarge = tooLarge || body.size() + piece.size() > kInPlaceReadBytes;
          if (!tooLarge) body.append(piece);
        }});
    while (!transfer.Poll() && !tooLarge) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (tooLarge) {
      LogWarning("{} is not read: it is larger than the {} MiB a file read in place may be", WithoutQuery(url),
                 kInPlaceReadBytes >> 20);
      return std::nullopt;
    }
    WebResponse response = transfer.TakeResponse();
    response.body = std::move(body);
    if (response.status >= kFirstErrorStatus) {
      LogWarning("{} cannot be read: HTTP status {}", WithoutQuery(url), response.status);
      return std::nullopt;
    }
    return std::move(response.body);
  } catch (const Error& error) {
    // The transfer's error names the address already.
    LogWarning("Nothing could be read from {}", error.what());
    return std::nullopt;
  }
}

std::optional<std::string> ReadByWebRequest(const std::string& url) {
  // The game's own answers come in later frames, which a wait in place never reaches.
  if (Shared<Web>().Serves(url)) {
    LogWarning("{} is answered inside the game, and cannot be read in place", WithoutQuery(url));
    return std::nullopt;
  }
  if (IsWebAddress(url)) return GetInPlace(url);
  return ReadStreamedFile(url);
}

// The address of a file of the streamed folder, by its path relative to it.
std::string StreamedAddressOf(const std::string& relativeFilePath) {
  const ParsedPath path = ParseRelativePath(relativeFilePath);
  const StreamedFolder streamed = Streamed();
  return streamed.urlPrefix + streamed.folder + path.directoryPath + path.fileName;
}

// The data folder's copy, restored as it is read; else the shipped one, else the file at the path taken as absolute.
std::optional<Bytes> ReadScrambled(const std::string& path) {
  if (!std::filesystem::path(path).is_absolute()) {
    const ParsedPath parsed = ParseRelativePath(path);
    const std::string name = parsed.directoryPath + parsed.fileName;
    if (Shared<DataFolder>().Exists(name)) {
      try {
        Bytes bytes = XorReadStream(FileKey(path), Shared<DataFolder>().PathOf(name).string()).ReadToEnd();
        if (!bytes.empty()) return bytes;
      } catch (const Error& error) {
        LogWarning("{} cannot be read: {}", path, error.what());
      }
    }
  }
  Bytes bytes = GetFileBytesByRelativePath(path);
  if (bytes.empty() && std::filesystem::path(path).is_absolute()) bytes = ReadFileBytes(path).value_or(Bytes{});
  if (bytes.empty()) return std::nullopt;
  scrambler::XorBytes(bytes, FileKey(path));
  return bytes;
}

}  // namespace

std::optional<std::string> NameInDataFolder(const std::string& absolutePath, bool keepingLastLink) {
  std::error_code failed;
  const std::filesystem::path root = std::filesystem::weakly_canonical(Shared<DataFolder>().Path(), failed);
  const std::filesystem::path given(absolutePath);
  const std::filesystem::path path =
      keepingLastLink ? std::filesystem::weakly_canonical(given.parent_path(), failed) / given.filename()
                      : std::filesystem::weakly_canonical(given, failed);
  const std::filesystem::path inside = path.lexically_relative(root);
  const bool isInside = !failed && std::filesystem::path(absolutePath).is_absolute() && !inside.empty() &&
                        *inside.begin() != ".." && inside != ".";
  if (isInside) return inside.generic_string();
  LogError("\"{}\" lies outside the data folder {}; the game reads and writes only files of that folder", absolutePath,
           root.string());
  return std::nullopt;
}

void SetData(const std::string& key, std::any val) { TheRegistry().data[key] = std::move(val); }

std::any GetData(const std::string& key, std::any defaultVal) {
  const auto& data = TheRegistry().data;
  const auto found = data.find(key);
  return found == data.end() ? defaultVal : found->second;
}

void Init() {
  const TextAndLength keyBytes = [](const std::string& str, int len) -> std::any {
    return scrambler::KeyBytes(str, static_cast<size_t>(std::max(len, 0)));
  };
  const TextAndLength keyText = [](const std::string& str, int len) -> std::any {
    return scrambler::KeyText(str, static_cast<size_t>(std::max(len, 0)));
  };
  const TwoTexts scramble = [](const std::string& origin, const std::string& key) {
    return scrambler::ScrambleText(origin, key);
  };
  const BytesAndText scrambleBytes = [](Bytes& origin, const std::string& key) {
    scrambler::ScrambleBytes(origin, key);
  };
  SetData("sb", keyBytes);
  SetData("ss", keyText);
  SetData("es", scramble);
  SetData("ds", scramble);
  SetData("eb", scrambleBytes);
  SetData("db", scrambleBytes);
  SetData("ef", OnePath([](const std::string& path) -> std::any {
            ScrambleFiles(path);
            return {};
          }));
  SetData("lft", OnePath([](const std::string& path) -> std::any {
            const std::optional<Bytes> bytes = ReadScrambled(path);
            return bytes ? std::any(std::string(bytes->begin(), bytes->end())) : std::any();
          }));
  SetData("lfb", OnePath([](const std::string& path) -> std::any {
            const std::optional<Bytes> bytes = ReadScrambled(path);
            return bytes ? std::any(*bytes) : std::any();
          }));
}

std::any Call(const std::string& name, const std::vector<std::any>& parameters) {
  const std::any value = GetData(name);
  if (!value.has_value()) return {};
  if (name == "sb" || name == "ss") {
    const auto* routine = std::any_cast<TextAndLength>(&value);
    const auto* str = As<std::string>(parameters, 0);
    const auto* len = As<int>(parameters, 1);
    return routine && str && len ? (*routine)(*str, *len) : std::any();
  }
  if (name == "es" || name == "ds") {
    const auto* routine = std::any_cast<TwoTexts>(&value);
    const auto* origin = As<std::string>(parameters, 0);
    const auto* key = As<std::string>(parameters, 1);
    return routine && origin && key ? std::any((*routine)(*origin, *key)) : std::any();
  }
  if (name == "eb" || name == "db") {
    const auto* routine = std::any_cast<BytesAndText>(&value);
    const auto* origin = As<Bytes>(parameters, 0);
    const auto* key = As<std::string>(parameters, 1);
    if (!origin) throw InvalidArgument(name + " takes bytes");
    if (!routine || !key) return {};
    Bytes changed = *origin;
    (*routine)(changed, *key);
    return changed;
  }
  if (name == "ef" || name == "lft" || name == "lfb") {
    const auto* routine = std::any_cast<OnePath>(&value);
    const auto* path = As<std::string>(parameters, 0);
    return routine && path ? (*routine)(*path) : std::any();
  }
  return {};
}

std::int64_t GetTimestampByDatetime(const DateTime& time) { return time.UnixMillis(); }

std::vector<std::string> SplitString(const std::string& str, const std::string& splitBy) {
  std::vector<std::string> pieces;
  if (splitBy.empty()) {
    if (!str.empty()) pieces.push_back(str);
    return pieces;
  }
  size_t start = 0;
  for (size_t at = str.find(splitBy); at != std::string::npos; at = str.find(splitBy, start)) {
    if (at > start) pieces.push_back(str.substr(start, at - start));
    start = at + splitBy.size();
  }
  if (start < str.size()) pieces.push_back(str.substr(start));
  return pieces;
}

std::string CombineStr(const std::string& split, bool startAddSplit, bool endAddSplit,
                       const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i == 0 && startAddSplit) joined += split;
    std::string cleaned;
    for (const std::string& piece : SplitString(parts[i], split)) cleaned += (cleaned.empty() ? "" : split) + piece;
    joined += cleaned;
    if (i + 1 < parts.size() || endAddSplit) joined += split;
  }
  return joined;
}

std::string CombineStr(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += part;
  return joined;
}

std::string CombinePath(const std::vector<std::string>& parts) { return CombineStr("/", false, false, parts); }

std::string CombinePath(bool startAddSplit, bool endAddSplit, const std::vector<std::string>& parts) {
  return CombineStr("/", startAddSplit, endAddSplit, parts);
}

std::string ConvertPath(const std::string& anyPath, const std::string& oldSplit, const std::string& newSplit,
                        bool addSplitBeforeFirst, bool addSplitBehindLast) {
  const std::vector<std::string> pieces = SplitString(anyPath, oldSplit);
  if (pieces.empty()) return "";
  std::string path = addSplitBeforeFirst ? newSplit : "";
  for (size_t i = 0; i < pieces.size(); ++i) path += (i == 0 ? "" : newSplit) + pieces[i];
  return addSplitBehindLast ? path + newSplit : path;
}

std::string GetLastNameForPath(const std::string& anyPath, const std::vector<std::string>& splits) {
  std::vector<std::string> pieces{anyPath};
  for (const std::string& split : splits.empty() ? std::vector<std::string>{"/"} : splits) {
    std::vector<std::string> next;
    for (const std::string& piece : pieces) {
      for (std::string& part : SplitString(piece, split)) next.push_back(std::move(part));
    }
    pieces = std::move(next);
  }
  return pieces.empty() ? "" : pieces.back();
}

ParsedPath ParseRelativePath(const std::string& relativePathWithName) {
  const std::vector<std::string> pieces = SplitString(ConvertPath(relativePathWithName, "\\", "/", false, false), "/");
  if (pieces.empty()) throw InvalidArgument("the path \"" + relativePathWithName + "\" names no file");
  ParsedPath parsed{.fileName = pieces.back()};
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i] == ".." || pieces[i] == ".") {
      throw InvalidArgument("the path \"" + relativePathWithName + "\" leaves the data folder");
    }
    if (i + 1 < pieces.size()) parsed.directoryPath += pieces[i] + "/";
  }
  return parsed;
}

ParsedPath ParseAbsolutePath(const std::string& absolutePathWithName) {
  const std::vector<std::string> pieces = SplitString(absolutePathWithName, "/");
  if (pieces.empty()) throw InvalidArgument("the path \"" + absolutePathWithName + "\" names no file");
  ParsedPath parsed{.directoryPath = absolutePathWithName.starts_with('/') ? "/" : "", .fileName = pieces.back()};
  for (size_t i = 0; i + 1 < pieces.size(); ++i) parsed.directoryPath += pieces[i] + "/";
  return parsed;
}

std::optional<std::string> ReadFileTextInPersistent(const std::string& relativePathWithName) {
  const ParsedPath path = ParseRelativePath(relativePathWithName);
  try {
    return Shared<DataFolder>().Read(path.directoryPath + path.fileName);
  } catch (const Error& error) {
    LogWarning("{} cannot be read: {}", relativePathWithName, error.what());
    return std::nullopt;
  }
}

std::optional<Bytes> ReadFileBytesInPersistent(const std::string& relativePathWithName) {
  const std::optional<std::string> text = ReadFileTextInPersistent(relativePathWithName);
  return text ? std::optional(Bytes(text->begin(), text->end())) : std::nullopt;
}

std::optional<std::string> ReadFileTextByWebRequest(const std::string& getUrl) {
  std::optional<std::string> text = ReadByWebRequest(getUrl);
  if (text && text->starts_with(kByteOrderMark)) text->erase(0, kByteOrderMark.size());
  return text;
}

Bytes ReadFileBytesByWebRequest(const std::string& getUrl) {
  const std::optional<std::string> content = ReadByWebRequest(getUrl);
  return content ? Bytes(content->begin(), content->end()) : Bytes{};
}

std::optional<std::string> GetFileTextByRelativePath(const std::string& relativeFilePath) {
  if (std::optional<std::string> text = ReadFileTextInPersistent(relativeFilePath); text && !text->empty()) {
    return text;
  }
  std::optional<std::string> text = ReadFileTextByWebRequest(StreamedAddressOf(relativeFilePath));
  return text && !text->empty() ? text : std::nullopt;
}

Bytes GetFileBytesByRelativePath(const std::string& relativeFilePath) {
  if (std::optional<Bytes> bytes = ReadFileBytesInPersistent(relativeFilePath); bytes && !bytes->empty()) {
    return *std::move(bytes);
  }
  return ReadFileBytesByWebRequest(StreamedAddressOf(relativeFilePath));
}

void WriteStringToFileInPersistent(const std::string& relativePathWithName, const std::string& data, bool useAppend) {
  const ParsedPath path = ParseRelativePath(relativePathWithName);
  WriteStringToFile((Shared<DataFolder>().Path() / (path.directoryPath + path.fileName)).string(), data, useAppend);
}

std::optional<std::string> ReadFileText(const std::string& absPathWithName) {
  const std::optional<Bytes> bytes = ReadFileBytes(absPathWithName);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

std::optional<Bytes> ReadFileBytes(const std::string& absPathWithName) {
  const std::optional<std::string> name = NameInDataFolder(absPathWithName);
  if (!name) return std::nullopt;
  try {
    const std::optional<std::string> text = Shared<DataFolder>().Read(*name);
    return text ? std::optional(Bytes(text->begin(), text->end())) : std::nullopt;
  } catch (const Error& error) {
    LogWarning("{} cannot be read: {}", absPathWithName, error.what());
    return std::nullopt;
  }
}

void WriteStringToFile(const std::string& absPathWithName, const std::string& data, bool useAppend) {
  const std::optional<std::string> name = NameInDataFolder(absPathWithName);
  if (!name) return LogError("写入文件 {} 失败", absPathWithName);
  DataFolder& folder = Shared<DataFolder>();
  try {
    folder.Write(*name, useAppend ? folder.Read(*name).value_or("") + data : data,
                 [absPathWithName](const std::optional<std::string>& failure) {
                   if (failure) LogError("写入文件 {} 失败: {}", absPathWithName, *failure);
                 });
  } catch (const Error& error) {
    LogError("写入文件 {} 失败: {}", absPathWithName, error.what());
  }
}

bool IsJsonObjectText(std::string_view json) { return nlohmann::json::parse(json, nullptr, false).is_object(); }

namespace {

struct NumberSeparators {
  std::string_view group;
  std::string_view decimal;
};

// How the players of a locale write a number with decimals: "1,023.00" in English, "1 023,00" in French. Only the
// languages whose marks differ from English are listed. Arabic keeps the English marks, which go with the Latin
// digits that the game writes in every language.
NumberSeparators SeparatorsOf(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of("_-."));
  if (language == "fr") return {"\u202f", ","};
  if (language == "ru") return {"\u00a0", ","};
  if (language == "de" || language == "es") return {".", ","};
  return {",", "."};
}

// Two decimals, and a separator between each group of three digits.
std::string GroupedTwoDecimals(double value, NumberSeparators separators) {
  std::string text = fmt::format("{:.2f}", value);
  const size_t point = text.find('.');
  text.replace(point, 1, separators.decimal);
  const std::ptrdiff_t sign = text.starts_with('-') ? 1 : 0;
  for (auto at = static_cast<std::ptrdiff_t>(point) - 3; at > sign; at -= 3) {
    text.insert(static_cast<size_t>(at), separators.group);
  }
  return text;
}

}  // namespace

XorReadStream::XorReadStream(Bytes code, const std::string& path) : xorCode(std::move(code)) {
  const std::optional<std::string> name = NameInDataFolder(path);
  if (!name) throw InvalidArgument(fmt::format("{} lies outside the data folder", path));
  // The file as the data folder's changes leave it.
  Shared<DataFolder>().WaitUntilIdle();
  // Opening a pipe would wait for a writer.
  const std::filesystem::path place = Shared<DataFolder>().PathOf(*name);
  if (!std::filesystem::is_regular_file(place)) throw Error(fmt::format("{} is not a file", path));
  file.open(place, std::ios::binary);
  if (!file) throw Error(fmt::format("{} cannot be opened for reading", path));
}

std::size_t XorReadStream::Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count) {
  if (offset > array.size()) throw InvalidArgument("The offset lies past the end of the array");
  count = std::min(count, array.size() - offset);
  file.read(reinterpret_cast<char*>(array.data() + offset), static_cast<std::streamsize>(count));
  const auto read = static_cast<std::size_t>(file.gcount());
  scrambler::XorBytes(array.subspan(offset, read), xorCode, position);
  position += read;
  return read;
}

Bytes XorReadStream::ReadToEnd() {
  constexpr std::size_t kChunk = 64 * 1024;
  Bytes bytes;
  for (;;) {
    const std::size_t start = bytes.size();
    bytes.resize(start + kChunk);
    const std::size_t read = Read(bytes, start, kChunk);
    bytes.resize(start + read);
    if (read == 0) return bytes;
  }
}

std::string GetSizeInfoByFileLength(std::int64_t lengthOfFile) {
  const Device* device = FindShared<Device>();
  return GetSizeInfoByFileLength(lengthOfFile, device ? device->Locale() : "en_US");
}

std::string GetSizeInfoByFileLength(std::int64_t lengthOfFile, std::string_view locale) {
  constexpr double kKilo = 1024;
  const NumberSeparators separators = SeparatorsOf(locale);
  const auto size = static_cast<double>(lengthOfFile);
  if (size < kKilo) return GroupedTwoDecimals(size, separators) + "B";
  if (size <= kKilo * kKilo) return GroupedTwoDecimals(size / kKilo, separators) + "KB";
  if (size <= kKilo * kKilo * kKilo) return GroupedTwoDecimals(size / (kKilo * kKilo), separators) + "MB";
  return GroupedTwoDecimals(size / (kKilo * kKilo * kKilo), separators) + "GB";
}

}  // namespace zembrel::boot::AOTUtils
