#pragma once

#include <unistd.h>

namespace zembrel {

// Owns what open() returned, and tests false when that was a failure.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
  ~FileDescriptor() {
    if (descriptor >= 0) {
      close(descriptor);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  explicit operator bool() const { return descriptor >= 0; }
  int Get() const { return descriptor; }

 private:
  int descriptor;
};

}  // namespace zembrel
