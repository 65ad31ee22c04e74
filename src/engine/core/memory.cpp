#include "engine/core/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace zembrel {
namespace {

constexpr auto kCodePagesEvery = std::chrono::seconds(10);

// One mapping of /proc/self/smaps, as far as letting it go needs.
struct Mapping {
  uintptr_t start = 0;
  uintptr_t end = 0;
  bool fromFile = false;
  bool readOnlyPrivate = false;
  size_t residentKb = 0;
  size_t writtenKb = 1;  // unknown until its line is read
};

uintptr_t Hex(std::string_view text) {
  uintptr_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

size_t Kilobytes(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_of("0123456789"), line.size()));
  size_t value = 0;
  std::from_chars(line.data(), line.data() + line.size(), value);
  return value;
}

// "7f12a000-7f12c000 r-xp 00001000 fe:01 332525   /usr/lib/libfoo.so"
Mapping ParseHeader(std::string_view line) {
  Mapping mapping;
  const size_t dash = line.find('-');
  const size_t space = line.find(' ');
  mapping.start = Hex(line.substr(0, dash));
  mapping.end = Hex(line.substr(dash + 1, space - dash - 1));
  const std::string_view permissions = line.substr(space + 1, 4);
  mapping.readOnlyPrivate = permissions[1] == '-' && permissions[3] == 'p' && permissions[0] == 'r';
  // Offset, device and inode follow; an inode of 0 is memory of no file.
  std::string_view rest = line.substr(space + 6);
  for (int field = 0; field < 2; ++field) rest.remove_prefix(std::min(rest.find(' ') + 1, rest.size()));
  mapping.fromFile = !rest.empty() && rest.front() != '0';
  return mapping;
}

bool IsHeader(std::string_view line) {
  const size_t dash = line.find('-');
  return dash != std::string_view::npos && dash > 0 && line.find_first_not_of("0123456789abcdef") == dash;
}

size_t LetGo(const Mapping& mapping) {
  if (!mapping.fromFile || !mapping.readOnlyPrivate || mapping.writtenKb != 0 || mapping.residentKb == 0) return 0;
  // A private mapping that was never written holds nothing but the file's pages, which its next read maps again.
  if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) != 0) return 0;
  return mapping.residentKb << 10;
}

}  // namespace

void KeepLargeBlocksApart() {
  constexpr int kLargeBytes = 128 << 10;
  mallopt(M_MMAP_THRESHOLD, kLargeBytes);
}

void GiveBackFreedMemory() {
  malloc_trim(0);
  // Reading the account of every mapping takes some milliseconds, and what is in use comes back within a screen.
  static auto last = std::chrono::steady_clock::time_point();
  const auto now = std::chrono::steady_clock::now();
  if (now - last < kCodePagesEvery) return;
  last = now;
  LetGoOfCodePages();
}

size_t LetGoOfCodePages() {
  FILE* smaps = std::fopen("/proc/self/smaps", "re");
  if (!smaps) return 0;
  size_t bytes = 0;
  Mapping mapping;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, smaps)) {
    const std::string_view line(buffer);
    if (IsHeader(line)) {
      bytes += LetGo(mapping);
      mapping = ParseHeader(line);
    } else if (line.starts_with("Rss:")) {
      mapping.residentKb = Kilobytes(line);
    } else if (line.starts_with("Anonymous:")) {
      mapping.writtenKb = Kilobytes(line);
    }
  }
  bytes += LetGo(mapping);
  std::fclose(smaps);
  return bytes;
}

}  // namespace zembrel
