#include "engine/host/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "engine/core/errors.h"
#include "engine/host/file_descriptor.h"

namespace zembrel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(std::string_view action, const fs::path& file, int code) {
  throw Error(fmt::format("cannot {} {}: {}", action, file.string(), std::generic_category().message(code)));
}

bool WriteAll(const FileDescriptor& out, std::string_view content) {
  while (!content.empty()) {
    const ssize_t count = write(out.Get(), content.data(), content.size());
    if (count >= 0) {
      content.remove_prefix(count);
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Makes a rename in the folder last. Not every file system can, and the file is whole either way.
void SyncFolder(const fs::path& folder) {
  const FileDescriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle) {
    fsync(handle.Get());
  }
}

int OpenToRead(const fs::path& file, int flags = 0) {
  int descriptor = -1;
  do {
    descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | flags);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Only a regular file, when `regularOnly`: what else stands there is an error, found without waiting on it, as opening
// a pipe to read would wait for a writer.
std::optional<std::string> ReadIfPresent(const fs::path& file, bool regularOnly) {
  const FileDescriptor in(OpenToRead(file, regularOnly ? O_NONBLOCK : 0));
  if (!in) {
    if (errno == ENOENT) {
      return std::nullopt;
    }
    Fail("read", file, errno);
  }
  if (regularOnly) {
    struct stat entry{};
    if (fstat(in.Get(), &entry) != 0) Fail("read", file, errno);
    if (S_ISDIR(entry.st_mode)) Fail("read", file, EISDIR);
    if (!S_ISREG(entry.st_mode)) throw Error(fmt::format("cannot read {}: it is not a regular file", file.string()));
  }
  std::string content;
  std::array<char, 16384> buffer;
  while (const ssize_t count = read(in.Get(), buffer.data(), buffer.size())) {
    if (count > 0) {
      content.append(buffer.data(), count);
    } else if (errno != EINTR) {
      Fail("read", file, errno);
    }
  }
  return content;
}

// Without waiting, when `waits` is false: what stands there must then be a file or a device, found without waiting on
// it, as opening a pipe to write would wait for a reader.
void Append(const fs::path& file, std::string_view content, bool waits) {
  std::error_code reportedByOpen;
  fs::create_directories(file.parent_path(), reportedByOpen);
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (waits ? 0 : O_NONBLOCK);
  const FileDescriptor out(open(file.c_str(), flags, S_IRUSR | S_IWUSR));
  if (!out) Fail("write", file, errno);
  struct stat entry{};
  if (!waits && fstat(out.Get(), &entry) != 0) Fail("write", file, errno);
  if (!waits && !S_ISREG(entry.st_mode) && !S_ISCHR(entry.st_mode)) {
    throw Error(fmt::format("cannot write {}: it is neither a file nor a device", file.string()));
  }
  if (!WriteAll(out, content)) Fail("write", file, errno);
}

}  // namespace

std::optional<std::string> ReadFileIfPresent(const fs::path& file) { return ReadIfPresent(file, false); }

std::optional<std::string> ReadRegularFileIfPresent(const fs::path& file) { return ReadIfPresent(file, true); }

void ReplaceFile(const fs::path& file, std::string_view content) {
  std::error_code reportedByOpen;
  fs::create_directories(file.parent_path(), reportedByOpen);
  const fs::path temporary = file.string() + ".tmp";
  const FileDescriptor out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!out || !WriteAll(out, content) || fsync(out.Get()) != 0 || rename(temporary.c_str(), file.c_str()) != 0) {
    const int code = errno;
    unlink(temporary.c_str());
    Fail("write", file, code);
  }
  SyncFolder(file.parent_path());
}

void AppendToFile(const fs::path& file, std::string_view content) { Append(file, content, true); }

void AppendWithoutWaiting(const fs::path& file, std::string_view content) { Append(file, content, false); }

void MoveFile(const fs::path& from, const fs::path& to) {
  std::error_code reportedByRename;
  fs::create_directories(to.parent_path(), reportedByRename);
  if (rename(from.c_str(), to.c_str()) != 0) Fail("move", from, errno);
  SyncFolder(to.parent_path());
}

}  // namespace zembrel
