#include "boot/utils/file_download.h"

#include <openssl/evp.h>

#include <charconv>
#include <filesystem>
#include <fstream>

#include "boot/utils/aot_registry.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/http_transfer.h"
#include "engine/host/web.h"

namespace zembrel::boot {
namespace {

// Of a transfer under way, at most this much waits in memory for the disk.
constexpr std::size_t kMaxUnwrittenBytes = 4 << 20;
// Of what the file holds, this much at its end is asked for again and must come back as it is: an answer from another
// place, or a file that has changed since, shows at its first piece rather than as a damaged file once all has come.
constexpr std::int64_t kOverlap = 64;
constexpr auto kReplacementSuffix = ".replacing";

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

// How many of the bytes lie at `at` in the file as they are.
std::size_t SameBytes(const std::filesystem::path& file, std::int64_t at, std::string_view bytes) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(at);
  std::string held(bytes.size(), '\0');
  in.read(held.data(), std::ssize(held));
  held.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return static_cast<std::size_t>(std::ranges::mismatch(bytes, held).in1 - bytes.begin());
}

// A pipe in the file's place would hold the data folder's writer, and with it every save, until something reads it;
// a link would take the bytes wherever it leads, out of the folder or into another of its files. Such a thing is set
// aside, so that the file comes in its place; one that cannot be moved fails the download. A folder stays: writing
// into it fails, and what it holds is kept.
void SetAsideWhatIsNoFile(DataFolder& folder, const std::string& name) {
  // The place as the changes already asked for leave it: a part whose removal is under way is not set aside.
  folder.WaitUntilIdle();
  std::error_code missing;
  const std::filesystem::file_status status = std::filesystem::symlink_status(folder.PathOf(name), missing);
  if (missing || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
      std::filesystem::is_directory(status)) {
    return;
  }
  std::string kept;
  try {
    kept = folder.SetAside(name);
  } catch (const std::filesystem::filesystem_error& error) {
    throw Error(fmt::format("{} is not a file and cannot be set aside: {}", name, error.code().message()));
  }
  LogWarning("{} 不是文件, 已另存为 {}, 文件重新下载", name, kept);
}

}  // namespace

// What the body callbacks of a transfer have handed to the data folder. It is shared because a handler that the
// transfer has given up on may call once more.
struct FileDownload::Gathered {
  std::string into;           // the file, or the whole file beside it that is to replace it
  std::int64_t inFile = 0;    // the bytes in the file
  std::int64_t held = 0;      // of those, the ones that were there before the answer, which it must repeat
  std::int64_t at = 0;        // where in the file the body's next byte belongs
  std::size_t unwritten = 0;  // bytes handed over since the folder was last idle
  std::optional<std::string> failure;
  int status = 0;
  bool misplaced = false;  // the answer's bytes are not those of the range asked
  bool restarted = false;  // a 200 answer has begun, from the file's start
  bool began = false;      // a piece of the answer has been taken
  bool isFull = false;
  bool closed = false;
};

bool FileDownload::isDownloadError = false;

Task<> FileDownload::Download(std::string url, std::string toRelativePathWithName, bool append, Progress progress) {
  isDownloadError = false;
  // The data folder refuses a name that leads out of it before anything is asked.
  Shared<DataFolder>().PathOf(toRelativePathWithName);
  SetAsideWhatIsNoFile(Shared<DataFolder>(), toRelativePathWithName);
  if (!append && Shared<DataFolder>().Exists(toRelativePathWithName)) {
    co_await Shared<DataFolder>().WriteAsync(toRelativePathWithName, "");
  }
  co_await StartDownloading(std::move(url), std::move(toRelativePathWithName), std::move(progress));
}

Task<> FileDownload::StartDownloading(std::string url, std::string name, Progress progress) {
  const Transfer transfer = co_await Continue(std::move(url), std::move(name), std::move(progress));
  if (transfer.failed) isDownloadError = true;
}

Task<FileDownload::Transfer> FileDownload::Continue(std::string url, std::string name, Progress progress,
                                                    float timeoutSeconds, std::optional<std::int64_t> size) {
  DataFolder& folder = Shared<DataFolder>();
  Transfer transfer;
  if (size) {
    transfer.total = *size;
  } else {
    std::optional<std::string> length;
    try {
      const WebResponse head = co_await Shared<Web>().Send(
          {.url = url, .method = WebRequest::Method::Head, .timeoutSeconds = timeoutSeconds});
      length = head.Header("Content-Length");
    } catch (const Error& error) {
      LogWarning("下载 {} 失败: {}", WithoutQuery(url), error.what());
      transfer.failed = true;
      co_return transfer;
    }
    transfer.total = -1;
    // Only a number and nothing after it: "12abc" is not 12 bytes.
    if (length) {
      const char* end = length->data() + length->size();
      if (const auto read = std::from_chars(length->data(), end, transfer.total);
          read.ec != std::errc{} || read.ptr != end) {
        transfer.total = -1;
      }
    }
    if (transfer.total < 0) throw InvalidArgument("The server does not say how long " + WithoutQuery(url) + " is");
  }
  SetAsideWhatIsNoFile(folder, name);
  // What a game stopped while it gathered a changed file left beside the part. A new answer begins it afresh.
  if (std::error_code missing;
      std::filesystem::exists(std::filesystem::symlink_status(folder.PathOf(name + kReplacementSuffix), missing))) {
    folder.Remove(name + kReplacementSuffix);
  }
  transfer.inFile = static_cast<std::int64_t>(folder.SizeOf(name).value_or(0));
  if (transfer.inFile >= transfer.total) {
    // A file longer than the length is not that file.
    transfer.failed = transfer.inFile > transfer.total;
    co_return transfer;
  }

  const auto gathered =
      std::make_shared<Gathered>(Gathered{.into = name, .inFile = transfer.inFile, .held = transfer.inFile});
  int status = 0;
  // Where the asked range and the answer disagree, the whole file is asked once more, and what of it the file holds
  // already is skipped as it comes.
  bool stale = false;  // the ranged answer disagreed with the part's end
  for (const bool ranged : {true, false}) {
    if (!ranged && !gathered->misplaced) break;
    stale = gathered->misplaced;
    status = co_await Fetch(url, name, transfer.total, timeoutSeconds, ranged, gathered, progress);
  }
  gathered->closed = true;
  if (status != 0 && status != 200 && status != 206) LogWarning("下载 {} 失败: 状态 {}", WithoutQuery(url), status);
  if (gathered->misplaced) LogWarning("下载 {} 失败: 回答的不是所要的部分", WithoutQuery(url));
  // The folder makes its changes in order, so this one ends once every piece is on disk.
  const CompletionSource<> written;
  folder.Append(name, "", [written](const std::optional<std::string>&) { written.SetResult(); });
  co_await written.GetTask();
  // A failed transfer keeps the part it began with, or more of it, unless its ranged answer disagreed with the part's
  // end, so that the part is stale: then it keeps what the whole-file answer sent from the file's start, which begins
  // with what that answer repeated of the part. Otherwise a link that never carries the whole file in one answer
  // would leave a stale part as it was, try after try. A whole-file answer of another place itself keeps the part.
  const bool givesWay = stale && gathered->began && !gathered->misplaced && !gathered->failure;
  if (gathered->into != name) {
    try {
      if (!gathered->isFull && !givesWay) throw Error("the changed file did not come whole");
      if (gathered->failure) throw Error("the changed file could not be written");
      co_await folder.MoveAsync(gathered->into, name);
    } catch (const Error& error) {
      if (!gathered->failure) gathered->failure = error.what();
      folder.Remove(gathered->into);
    }
  } else if (givesWay && gathered->at < gathered->held) {
    // Its tail past what the answer repeated is the one that the ranged answer disagreed with.
    std::error_code error;
    std::filesystem::resize_file(folder.PathOf(name), static_cast<std::uintmax_t>(gathered->at), error);
    if (error) {
      gathered->failure = fmt::format("the stale part could not be cut to {} bytes: {}", gathered->at, error.message());
    }
  }
  if (gathered->failure) LogWarning("下载 {} 未能写入: {}", WithoutQuery(url), *gathered->failure);
  transfer.inFile = static_cast<std::int64_t>(folder.SizeOf(name).value_or(0));
  transfer.failed =
      (status != 200 && status != 206) || gathered->failure || gathered->misplaced || transfer.inFile < transfer.total;
  if (progress) progress(transfer.inFile);
  co_return transfer;
}

Task<int> FileDownload::Fetch(std::string url, std::string name, std::int64_t total, float timeoutSeconds, bool ranged,
                              std::shared_ptr<Gathered> gathered, Progress progress) {
  const CancellationSource cut;
  gathered->misplaced = false;
  gathered->restarted = false;
  gathered->began = false;
  gathered->at = ranged ? std::max<std::int64_t>(gathered->inFile - kOverlap, 0) : 0;
  WebRequest request{.url = url, .timeoutSeconds = timeoutSeconds};
  if (ranged) request.headers["Range"] = fmt::format("bytes={}-{}", gathered->at, total);
  request.onBody = [gathered, name, total, cut](int status, std::string_view piece) {
    if (gathered->closed || gathered->isFull || gathered->misplaced || (status != 200 && status != 206)) return;
    // Once a piece could not be written (a full disk), the rest is not fetched: what is on disk stays a prefix of the
    // file, from which the next attempt goes on.
    if (gathered->failure) return cut.Cancel();
    DataFolder& folder = Shared<DataFolder>();
    gathered->status = status;
    gathered->began = true;
    // A server that ignores ranges sends the file from its start.
    if (status == 200 && !std::exchange(gathered->restarted, true)) gathered->at = 0;
    // What the file holds already must come again as it is.
    if (gathered->at < gathered->held) {
      const auto count =
          static_cast<std::size_t>(std::min<std::int64_t>(std::ssize(piece), gathered->held - gathered->at));
      const std::size_t same = SameBytes(folder.PathOf(name), gathered->at, piece.substr(0, count));
      gathered->at += static_cast<std::int64_t>(same);
      piece.remove_prefix(same);
      if (same < count) {
        // Bytes of another place: the asked range was not the one sent.
        if (status == 206) {
          gathered->misplaced = true;
          return cut.Cancel();
        }
        // The whole file as it is now, which differs from what came of it before. It is gathered beside the part and
        // replaces it only once it is whole, so that an answer that breaks off, or that lies, costs nothing.
        gathered->into = name + kReplacementSuffix;
        std::error_code error;
        std::filesystem::copy_file(folder.PathOf(name), folder.PathOf(gathered->into),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (!error) {
          std::filesystem::resize_file(folder.PathOf(gathered->into), static_cast<std::uintmax_t>(gathered->at), error);
        }
        if (error) {
          // Nothing is added to a copy that is not the part's start.
          gathered->failure = fmt::format("the part could not be copied to {}: {}", gathered->into, error.message());
          return cut.Cancel();
        }
        gathered->held = gathered->at;
      }
      if (piece.empty()) return;
    }
    if (std::ssize(piece) >= total - gathered->at) {
      piece = piece.substr(0, static_cast<std::size_t>(total - gathered->at));
      gathered->isFull = true;
      cut.Cancel();
    }
    gathered->at += std::ssize(piece);
    gathered->inFile = gathered->at;
    gathered->unwritten += piece.size();
    folder.Append(gathered->into, std::string(piece), [gathered](const std::optional<std::string>& failure) {
      if (failure && !gathered->failure) gathered->failure = failure;
    });
    // The disk sets the pace once it falls this far behind the network.
    if (gathered->unwritten >= kMaxUnwrittenBytes) {
      folder.WaitUntilIdle();
      gathered->unwritten = 0;
    }
  };
  if (progress) {
    request.onProgress = [gathered, progress](std::int64_t, std::int64_t) {
      if (!gathered->closed) progress(gathered->inFile);
    };
  }
  try {
    co_return (co_await Shared<Web>().Send(std::move(request), cut.Token())).status;
  } catch (const HttpError& error) {
    co_return error.status;
  } catch (const Cancelled&) {
    // The file is whole, the disk takes no more, or the answer is of another range: the rest was not wanted.
    if (!gathered->isFull && !gathered->failure && !gathered->misplaced) throw;
    co_return gathered->status;
  } catch (const Error& error) {
    LogWarning("下载 {} 中断: {}", WithoutQuery(url), error.what());
  }
  co_return 0;
}

void FileDownload::TryDeleteFile(const std::string& dirRelativePath, const std::string& fileName) {
  if (fileName.empty()) return;
  try {
    const std::string name = Join(dirRelativePath, fileName);
    if (std::filesystem::is_regular_file(Shared<DataFolder>().PathOf(name))) Shared<DataFolder>().Remove(name);
  } catch (const Error&) {
  }
}

void FileDownload::CreateFileIfNone(const std::string& dirRelativePath, const std::string& fileName) {
  const std::string name = Join(dirRelativePath, fileName);
  if (!Shared<DataFolder>().Exists(name)) Shared<DataFolder>().Write(name, "");
}

std::string FileDownload::GetFileHash(const std::string& name) {
  const auto content = Shared<DataFolder>().Read(name);
  if (!content) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(content->data(), content->size(), digest, &size, EVP_md5(), nullptr);
  std::string text;
  for (unsigned int i = 0; i < size; ++i) text += fmt::format("{:x}", digest[i]);
  return text;
}

std::filesystem::directory_entry FileDownload::GetFileInfoFrom(const std::string& name) {
  // A file that is not there has information too: that it is not.
  std::filesystem::directory_entry file;
  std::error_code missing;
  file.assign(Shared<DataFolder>().PathOf(name), missing);
  return file;
}

std::string FileDownload::GetFileHash(const std::filesystem::directory_entry& file) {
  // The information of a link is the information of what it leads to, and that is the file read.
  const std::optional<std::string> name = AOTUtils::NameInDataFolder(file.path().string());
  if (!name) throw InvalidArgument(fmt::format("\"{}\" is not a file of the data folder", file.path().string()));
  return GetFileHash(*name);
}

std::vector<std::string> FileDownload::GetFilePathsUnder(const std::string& dirRelativePath, int mode,
                                                         const std::string& suffix) {
  const std::filesystem::path root = Shared<DataFolder>().PathOf(dirRelativePath);
  std::vector<std::string> paths;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    if (!entry->is_regular_file()) continue;
    const std::string path = entry->path().generic_string();
    const bool ends = path.ends_with(suffix);
    if ((mode == 1 && ends) || (mode == 0 && !ends) || (mode != 0 && mode != 1)) paths.push_back(path);
  }
  std::ranges::sort(paths);
  return paths;
}

}  // namespace zembrel::boot
