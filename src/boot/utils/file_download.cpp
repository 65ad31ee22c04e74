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

// Of a transfer under way, written to its file each time this much more has come.
constexpr std::size_t kKeepEveryBytes = 256 * 1024;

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
                                                    float timeoutSeconds) {
  DataFolder& folder = Shared<DataFolder>();
  Transfer transfer;
  std::optional<std::string> length;
  try {
    const WebResponse head =
        co_await Shared<Web>().Send({.url = url, .method = WebRequest::Method::Head, .timeoutSeconds = timeoutSeconds});
    length = head.Header("Content-Length");
  } catch (const Error& error) {
    LogWarning("下载 {} 失败: {}", WithoutQuery(url), error.what());
    transfer.failed = true;
    co_return transfer;
  }
  transfer.total = -1;
  if (length) std::from_chars(length->data(), length->data() + length->size(), transfer.total);
  if (transfer.total < 0) throw InvalidArgument("The server does not say how long " + WithoutQuery(url) + " is");

  // What the body callback gathers: it may still be called after this routine has given up on a slow answer.
  struct Gathered {
    std::string content;
    std::size_t kept = 0;  // bytes of `content` on disk
    bool changed = false;
    bool restarted = false;
    bool closed = false;
  };
  const auto gathered = std::make_shared<Gathered>();
  gathered->content = folder.Read(name).value_or("");
  gathered->kept = gathered->content.size();
  transfer.inFile = std::ssize(gathered->content);
  if (transfer.inFile >= transfer.total) co_return transfer;

  WebRequest request{.url = url,
                     .headers = {{"Range", fmt::format("bytes={}-{}", transfer.inFile, transfer.total)}},
                     .timeoutSeconds = timeoutSeconds};
  request.onBody = [gathered, name](int status, std::string_view piece) {
    if (gathered->closed || (status != 200 && status != 206)) return;
    if (status == 200 && !std::exchange(gathered->restarted, true)) gathered->content.clear();
    gathered->content += piece;
    gathered->changed = true;
    // A kill in the middle loses no more than this.
    if (gathered->content.size() >= gathered->kept + kKeepEveryBytes) {
      Shared<DataFolder>().Write(name, gathered->content);
      gathered->kept = gathered->content.size();
    }
  };
  if (progress) {
    request.onProgress = [gathered, progress](std::int64_t, std::int64_t) {
      if (!gathered->closed) progress(std::ssize(gathered->content));
    };
  }
  int status = 0;
  try {
    status = (co_await Shared<Web>().Send(std::move(request))).status;
  } catch (const HttpError& error) {
    status = error.status;
  } catch (const Error& error) {
    LogWarning("下载 {} 中断: {}", WithoutQuery(url), error.what());
  }
  gathered->closed = true;
  if (status != 0 && status != 200 && status != 206) LogWarning("下载 {} 失败: 状态 {}", WithoutQuery(url), status);
  if (gathered->changed) co_await folder.WriteAsync(name, gathered->content);
  transfer.inFile = std::ssize(gathered->content);
  transfer.failed = (status != 200 && status != 206) || transfer.inFile < transfer.total;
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
