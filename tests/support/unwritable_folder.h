#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace zembrel::test {

// Keeps anything from being added to, removed from or renamed in a folder until the end of the scope: as root by
// marking it immutable, since root may write any folder it may enter, and otherwise by taking away the right to write
// it. `Holds()` is false where neither works (a test skips then).
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::filesystem::path path) : folder(std::move(path)) {
    struct stat entry{};
    if (stat(folder.c_str(), &entry) != 0) return;
    mode = entry.st_mode & 07777;
    if (geteuid() == 0) {
      immutable = SetImmutable(true);
    } else {
      chmod(folder.c_str(), mode & ~0222);
    }
    holds = !CanAddTo();
  }
  ~UnwritableFolder() {
    if (immutable) SetImmutable(false);
    if (geteuid() != 0) chmod(folder.c_str(), mode);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  bool Holds() const { return holds; }

 private:
  bool SetImmutable(bool on) const {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(descriptor);
    return done;
  }
  bool CanAddTo() const {
    const std::filesystem::path probe = folder / ".probe";
    const int made = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (made < 0) return false;
    close(made);
    unlink(probe.c_str());
    return true;
  }

  std::filesystem::path folder;
  mode_t mode = 0;
  bool immutable = false;
  bool holds = false;
};

}  // namespace zembrel::test
