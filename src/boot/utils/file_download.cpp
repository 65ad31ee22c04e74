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
  DataFolder& folder = Shared<DataFolder>();
  std::optional<std::string> length;
  try {
    const WebResponse head = co_await Shared<Web>().Send({.url = url, .method = WebRequest::Method::Head});
    length = head.Header("Content-Length");
  } catch (const Error& error) {
    LogWarning("下载 {} 失败: {}", WithoutQuery(url), error.what());
    isDownloadError = true;
    co_return;
  }
  std::int64_t total = -1;
  if (length) std::from_chars(length->data(), length->data() + length->size(), total);
  if (total < 0) throw InvalidArgument("The server does not say how long " + WithoutQuery(url) + " is");
  std::string content = folder.Read(name).value_or("");
  if (std::ssize(content) >= total) co_return;

  WebRequest request{.url = url, .headers = {{"Range", fmt::format("bytes={}-{}", content.size(), total)}}};
  const auto have = std::ssize(content);
  if (progress)
    request.onProgress = [&progress, have](std::int64_t received, std::int64_t) { progress(have + received); };
  WebResponse reply;
  try {
    reply = co_await Shared<Web>().Send(std::move(request));
  } catch (const Error& error) {
    LogWarning("下载 {} 失败: {}", WithoutQuery(url), error.what());
    isDownloadError = true;
    co_return;
  }
  if (reply.status == 206) {
    content += reply.body;
  } else if (reply.status == 200) {
    content = std::move(reply.body);
  } else {
    LogWarning("下载 {} 失败: 状态 {}", WithoutQuery(url), reply.status);
    isDownloadError = true;
    co_return;
  }
  const auto written = std::ssize(content);
  co_await folder.WriteAsync(name, std::move(content));
  if (progress) progress(written);
  if (written < total) isDownloadError = true;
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
