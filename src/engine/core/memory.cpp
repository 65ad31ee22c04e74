#include "engine/core/memory.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/core/spaced_chore.h"

namespace zembrel {
namespace {

constexpr double kCodePagesEverySeconds = 10;

// One mapping of /proc/self/smaps, as far as letting it go needs.
struct Mapping {
  uintptr_t start = 0;
  uintptr_t end = 0;
  bool fromFile = false;
  bool readOnlyPrivate = false;
  size_t residentKb = 0;
  size_t writtenKb = 1;  // unknown until its line is read
  std::string path;      // empty for memory of no file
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
  if (const size_t slash = rest.find('/'); mapping.fromFile && slash != std::string_view::npos) {
    std::string_view path = rest.substr(slash);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.remove_suffix(1);
    mapping.path = path;
  }
  return mapping;
}

bool IsHeader(std::string_view line) {
  const size_t dash = line.find('-');
  return dash != std::string_view::npos && dash > 0 && line.find_first_not_of("0123456789abcdef") == dash;
}

bool IsProgramFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return true;  // It cannot be told apart from one.
  char magic[SELFMAG] = {};
  const bool program = read(file, magic, SELFMAG) != SELFMAG || std::memcmp(magic, ELFMAG, SELFMAG) == 0;
  close(file);
  return program;
}

// A program or library file is mapped by the loader, which writes into its pages before they are final: it maps the
// file read-only first, then its segments over that mapping, zeroes the end of the data and writes the relocations
// into pages that it makes read-only again. `_dl_find_object` knows a library only once all that is done. So such a
// file's mapping is let go only where the loader knows it; one that it does not know may be a library on its way in.
bool Final(const Mapping& mapping) {
  dl_find_object object{};
  if (_dl_find_object(reinterpret_cast<void*>(mapping.start), &object) == 0) return true;
  return !IsProgramFile(mapping.path);
}

size_t LetGo(const Mapping& mapping) {
  if (!mapping.fromFile || !mapping.readOnlyPrivate || mapping.writtenKb != 0 || mapping.residentKb == 0) return 0;
  if (!Final(mapping)) return 0;
  // A private mapping that was never written holds nothing but the file's pages, which its next read maps again.
  if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) != 0) return 0;
  return mapping.residentKb << 10;
}

size_t LetGoOfCodePagesNow() {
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

// Reading the account of every mapping takes some 8 ms, half a frame, so the pass runs beside the game; and what is in
// use comes back within a screen, so not often. It holds the loader's lock, which a thread that unwinds an exception
// does not take, and which loading a library waits for. A child forked by another thread during the pass would find
// that lock held for good; the game never forks, and starts its child processes with posix_spawn.
SpacedChore& CodePagesChore() {
  static const SystemClock clock;
  static SpacedChore codePages([] { LetGoOfCodePages(); }, kCodePagesEverySeconds, clock);
  return codePages;
}

}  // namespace

void KeepLargeBlocksApart() {
  constexpr int kLargeBytes = 128 << 10;
  mallopt(M_MMAP_THRESHOLD, kLargeBytes);
}

void GiveBackFreedMemory() {
  malloc_trim(0);
  CodePagesChore().Ask();
}

void WaitForCodePages() { CodePagesChore().WaitIdle(); }

// The pass runs under the loader's lock of its list of libraries, which dl_iterate_phdr holds through its callback:
// while it is held, no library is unmapped, and none joins the list, which a library does before its relocation.
size_t LetGoOfCodePages() {
  size_t bytes = 0;
  dl_iterate_phdr(
      [](dl_phdr_info*, size_t, void* total) noexcept {
        *static_cast<size_t*>(total) = LetGoOfCodePagesNow();
        return 1;  // once
      },
      &bytes);
  return bytes;
}

}  // namespace zembrel
