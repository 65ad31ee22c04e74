/*
 * Reads a store's write-ahead journal as plain bytes, without SQLite, to learn whether commits
 * stand behind a damaged frame. The header's checksum seeds a running one that each sound frame
 * carries on. The first mismatch ends the checking, and from there the loop only counts the frames
 * that end a commit.
 */
#include "realtime/store/sqlite_journal.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace zembrel::realtime {
namespace {

constexpr uint32_t kMagic = 0x377f0682;

uint32_t BigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The journal's running checksum, over words of the byte order that its magic number names.
struct Checksum {
  bool isBigEndian;
  uint32_t first = 0;
  uint32_t second = 0;

  // Each sum feeds the other, so the order of the words counts. Bytes past the last whole eight
  // are left out; the sizes passed here, 24, 8 and a page's, leave none.
  void Add(const uint8_t* bytes, size_t size) {
    for (size_t at = 0; at + 8 <= size; at += 8) {
      first += Word(bytes + at) + second;
      second += Word(bytes + at + 4) + first;
    }
  }

  uint32_t Word(const uint8_t* bytes) const {
    return isBigEndian ? BigEndian(bytes)
                       : uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
  }
};

}  // namespace

std::optional<std::string> FindLostCommits(const std::filesystem::path& store) {
  const std::filesystem::path journal = store.string() + "-wal";
  std::ifstream file(journal, std::ios::binary);
  if (!file) return std::nullopt;
  std::array<uint8_t, kJournalHeaderBytes> header{};
  if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
  const uint32_t magic = BigEndian(header.data());
  const uint32_t pageBytes = BigEndian(header.data() + 8);
  // Clearing the lowest bit lets both 0x377f0682 and 0x377f0683 pass; that bit then picks the
  // checksum's byte order.
  if ((magic & ~1u) != kMagic || pageBytes < 512 || pageBytes > 65536 || (pageBytes & (pageBytes - 1)) != 0) {
    return std::nullopt;
  }
  Checksum checksum{.isBigEndian = (magic & 1) != 0};
  checksum.Add(header.data(), 24);
  if (checksum.first != BigEndian(header.data() + 24) || checksum.second != BigEndian(header.data() + 28)) {
    // SQLite ignores such a journal as a whole. Nothing in it was ever replayed, so only a damaged header matters.
    return "its journal's header is damaged";
  }
  const auto isOfThisJournal = [&](const uint8_t* frame) {
    return BigEndian(frame + 8) == BigEndian(header.data() + 16) &&
           BigEndian(frame + 12) == BigEndian(header.data() + 20);
  };

  std::vector<uint8_t> frame(kJournalFrameHeaderBytes + pageBytes);
  size_t number = 0;
  std::optional<size_t> firstDamaged;
  size_t lostCommits = 0;
  // A frame cut short at the file's end fails the read and is not counted.
  while (file.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
    ++number;
    if (!isOfThisJournal(frame.data())) {
      if (!firstDamaged) break;  // Left over from an earlier journal.
      continue;
    }
    if (firstDamaged) {
      lostCommits += BigEndian(frame.data() + 4) != 0;
      continue;
    }
    Checksum next = checksum;
    // The sums cover the header's first 8 bytes and the page, but not the salts or the stored
    // sums.
    next.Add(frame.data(), 8);
    next.Add(frame.data() + kJournalFrameHeaderBytes, pageBytes);
    if (next.first != BigEndian(frame.data() + 16) || next.second != BigEndian(frame.data() + 20)) {
      firstDamaged = number;
      continue;
    }
    checksum = next;
  }
  // Damage with no commit behind it passes for a torn last commit. If frame 5 fails and frames 6
  // and 7 each end a commit, two are reported.
  if (lostCommits == 0) return std::nullopt;
  return fmt::format("its journal is damaged at frame {}, before {} acknowledged commits", *firstDamaged, lostCommits);
}

}  // namespace zembrel::realtime
