#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"

namespace zembrel::boot {

// Downloads into files of the data folder that go on where an earlier, stopped one ended, and a few file tools. Every
// path is a name relative to the data folder; one that leads out of it is refused.
class FileDownload {
 public:
  // Bytes in the file so far.
  using Progress = std::function<void(std::int64_t downloaded)>;

  // What a transfer left in its file.
  struct Transfer {
    std::int64_t total = 0;   // the length that the server announced
    std::int64_t inFile = 0;  // the bytes in the file now
    // No answer, an answer other than 200 or 206, or fewer bytes than announced.
    bool failed = false;
  };

  // Whether the last `Download` failed, as `Transfer::failed`.
  static bool isDownloadError;

  // `url` into the file; without `append` an earlier part is thrown away first.
  static Task<> Download(std::string url, std::string toRelativePathWithName, bool append, Progress progress = {});
  // `Continue`, recording a failure in `isDownloadError`.
  static Task<> StartDownloading(std::string url, std::string relativePathWithName, Progress progress = {});
  // Asks the length with a HEAD request, then the rest with a ranged GET, from a little before the file's end. The
  // answer must repeat what the file holds: a 206 answer is then appended, a 200 answer (a server that ignores ranges)
  // goes on where the file ends, or where it differs (the file has changed) replaces the file once it has come whole.
  // A 206 answer from another place has the whole file asked again, taken as a 200 answer is. A transfer that fails
  // keeps the file it began with, or more of it, so that a part is not lost to an answer that breaks off or lies about
  // where its bytes come from; but where the ranged answer disagreed with the file's end (it is stale), it keeps what
  // the whole-file answer sent, so that each try goes on from there. A file longer than the length is a failure. Each
  // piece is appended to the file once, as it comes, so what came stays also when the transfer breaks off, and memory
  // holds no more than a few MiB whatever the size. A `size` known beforehand (a manifest's) takes the HEAD's place.
  // The file never grows past the length: the rest of a longer body is not taken. It has no state beyond its file, so
  // several may run at once into files of their own. `timeoutSeconds` is for each request; 0 waits while the server
  // answers at all.
  static Task<Transfer> Continue(std::string url, std::string relativePathWithName, Progress progress = {},
                                 float timeoutSeconds = 0, std::optional<std::int64_t> size = {});

  // Deletes the file; a missing one, or an empty name (which would be the folder itself), is no error.
  static void TryDeleteFile(const std::string& dirRelativePath, const std::string& fileName);
  static void CreateFileIfNone(const std::string& dirRelativePath, const std::string& fileName);
  // The MD5 digest's bytes in lower-case hex, each without a leading zero, so 16 to 32 characters; "" when there is no
  // such file.
  static std::string GetFileHash(const std::string& relativePathWithName);
  // The file's information, as the file system gives it, for a name in the data folder.
  static std::filesystem::directory_entry GetFileInfoFrom(const std::string& relativePathWithName);
  // The same digest of the file that the information describes, which must lie in the data folder, its links
  // resolved: one outside it is refused.
  static std::string GetFileHash(const std::filesystem::directory_entry& file);
  // The files under the folder and its subfolders: `mode` 1 those ending in `suffix`, 0 the others, else all.
  static std::vector<std::string> GetFilePathsUnder(const std::string& dirRelativePath, int mode,
                                                    const std::string& suffix);

 private:
  struct Gathered;

  // One GET of the file, ranged or whole, into the file; answers the status, or 0 when no answer came.
  static Task<int> Fetch(std::string url, std::string name, std::int64_t total, float timeoutSeconds, bool ranged,
                         std::shared_ptr<Gathered> gathered, Progress progress);
};

}  // namespace zembrel::boot
