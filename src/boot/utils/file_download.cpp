#include "boot/utils/file_download.h"

#include <openssl/evp.h>

#include <charconv>
#include <filesystem>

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

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

}  // namespace

bool FileDownload::isDownloadError = false;

Task<> FileDownload::Download(std::string url, std::string toRelativePathWithName, bool append, Progress progress) {
  isDownloadError = false;
  // The data folder refuses a name that leads out of it before anything is asked.
  Shared<DataFolder>().PathOf(toRelativePathWithName);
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
    if (length) std::from_chars(length->data(), length->data() + length->size(), transfer.total);
    if (transfer.total < 0) throw InvalidArgument("The server does not say how long " + WithoutQuery(url) + " is");
  }
  transfer.inFile = static_cast<std::int64_t>(folder.SizeOf(name).value_or(0));
  if (transfer.inFile >= transfer.total) co_return transfer;

  // What the body callback has handed to the data folder. It is shared because a handler that this routine has given
  // up on may call once more.
  struct Gathered {
    std::int64_t inFile = 0;
    std::size_t unwritten = 0;  // bytes handed over since the folder was last idle
    std::optional<std::string> failure;
    int status = 0;
    bool restarted = false;
    bool isFull = false;
    bool closed = false;
  };
  const auto gathered = std::make_shared<Gathered>(Gathered{.inFile = transfer.inFile});
  const CancellationSource cut;
  WebRequest request{.url = url,
                     .headers = {{"Range", fmt::format("bytes={}-{}", transfer.inFile, transfer.total)}},
                     .timeoutSeconds = timeoutSeconds};
  request.onBody = [gathered, name, total = transfer.total, cut](int status, std::string_view piece) {
    if (gathered->closed || gathered->isFull || (status != 200 && status != 206)) return;
    // Once a piece could not be written (a full disk), the rest is not fetched: what is on disk stays a prefix of the
    // file, from which the next attempt goes on.
    if (gathered->failure) return cut.Cancel();
    DataFolder& folder = Shared<DataFolder>();
    gathered->status = status;
    if (status == 200 && !std::exchange(gathered->restarted, true)) {
      folder.Write(name, "");
      gathered->inFile = 0;
    }
    if (std::ssize(piece) >= total - gathered->inFile) {
      piece = piece.substr(0, static_cast<std::size_t>(total - gathered->inFile));
      gathered->isFull = true;
      cut.Cancel();
    }
    gathered->inFile += std::ssize(piece);
    gathered->unwritten += piece.size();
    folder.Append(name, std::string(piece), [gathered](const std::optional<std::string>& failure) {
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
  int status = 0;
  try {
    status = (co_await Shared<Web>().Send(std::move(request), cut.Token())).status;
  } catch (const HttpError& error) {
    status = error.status;
  } catch (const Cancelled&) {
    // The file is whole, or the disk takes no more: the rest of the body was not wanted.
    if (!gathered->isFull && !gathered->failure) throw;
    status = gathered->status;
  } catch (const Error& error) {
    LogWarning("下载 {} 中断: {}", WithoutQuery(url), error.what());
  }
  gathered->closed = true;
  if (status != 0 && status != 200 && status != 206) LogWarning("下载 {} 失败: 状态 {}", WithoutQuery(url), status);
  // The folder makes its changes in order, so this one ends once every piece is on disk.
  const CompletionSource<> written;
  folder.Append(name, "", [written](const std::optional<std::string>&) { written.SetResult(); });
  co_await written.GetTask();
  if (gathered->failure) LogWarning("下载 {} 未能写入: {}", WithoutQuery(url), *gathered->failure);
  transfer.inFile = static_cast<std::int64_t>(folder.SizeOf(name).value_or(0));
  transfer.failed = (status != 200 && status != 206) || gathered->failure || transfer.inFile < transfer.total;
  if (progress) progress(transfer.inFile);
  co_return transfer;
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
