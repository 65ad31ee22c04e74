#include "engine/core/memory.h"

#include <elf.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <link.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <fstream>
#include <numeric>
#include <span>
#include <sstream>
#include <string>

namespace zembrel {
namespace {

constexpr size_t kPages = 64;

// The kernel's count of the mapping's pages that are resident, in kilobytes.
size_t ResidentKb(const void* start) {
  std::ifstream smaps("/proc/self/smaps");
  std::ostringstream header;
  header << std::hex << reinterpret_cast<uintptr_t>(start) << '-';
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.starts_with(header.str())) inside = true;
    if (inside && line.starts_with("Rss:")) return std::stoul(line.substr(4));
  }
  ADD_FAILURE() << "no mapping at " << start;
  return 0;
}

class CodePages : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(file, 0);
    std::vector<unsigned char> bytes(Size());
    std::iota(bytes.begin(), bytes.end(), 0);
    ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void TearDown() override {
    for (void* mapping : mappings) munmap(mapping, Size());
    close(file);
    unlink(path.c_str());
  }
  // The file starts as a program or a library does.
  void MakeProgramFile() { ASSERT_EQ(pwrite(file, ELFMAG, SELFMAG, 0), SELFMAG); }

  static size_t Size() { return kPages * static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
  std::span<unsigned char> Map(int protection) {
    void* mapping = mmap(nullptr, Size(), protection, MAP_PRIVATE, file, 0);
    EXPECT_NE(mapping, MAP_FAILED);
    mappings.push_back(mapping);
    return {static_cast<unsigned char*>(mapping), Size()};
  }

  std::string path = testing::TempDir() + "codeXXXXXX";
  int file = mkostemp(path.data(), O_CLOEXEC);
  std::vector<void*> mappings;
};

// Code read from a file comes back from it; constants that the loader relocated and then made read-only exist nowhere
// else, and losing them would break the library that holds them.
TEST_F(CodePages, ThoseOnlyReadAreLetGoAndReadAgainWhileWrittenOnesKeepTheirBytes) {
  const auto code = Map(PROT_READ | PROT_EXEC);
  const long sum = std::accumulate(code.begin(), code.end(), 0L);
  const auto relocated = Map(PROT_READ | PROT_WRITE);
  for (unsigned char& byte : relocated) byte = 7;
  ASSERT_EQ(mprotect(relocated.data(), Size(), PROT_READ), 0);
  const size_t pagesKb = Size() >> 10;
  ASSERT_EQ(ResidentKb(code.data()), pagesKb);

  EXPECT_GE(LetGoOfCodePages(), Size());

  EXPECT_EQ(ResidentKb(code.data()), 0u);
  EXPECT_EQ(ResidentKb(relocated.data()), pagesKb);
  EXPECT_EQ(std::accumulate(code.begin(), code.end(), 0L), sum);
  EXPECT_THAT(relocated, testing::Each(7));
}

// The loader maps a library's file read-only before it writes its relocations there, and tells of the library only
// once it is done: until then the mapping is no code to let go of.
TEST_F(CodePages, AProgramFileThatTheLoaderDoesNotKnowIsKept) {
  MakeProgramFile();
  const auto library = Map(PROT_READ);
  const long sum = std::accumulate(library.begin(), library.end(), 0L);
  ASSERT_EQ(ResidentKb(library.data()), Size() >> 10);

  LetGoOfCodePages();

  EXPECT_EQ(ResidentKb(library.data()), Size() >> 10);
  EXPECT_EQ(std::accumulate(library.begin(), library.end(), 0L), sum);
}

// The pass over every mapping takes longer than a frame may wait, so giving memory back leaves it to another thread:
// while the caller holds the loader's lock, which the pass needs, the caller's code pages are still resident after the
// call, and they are let go once the lock is released. A process of its own keeps that thread from the other tests.
TEST_F(CodePages, GivingMemoryBackDoesNotWaitForThePass) {
  EXPECT_EXIT(
      {
        auto code = Map(PROT_READ | PROT_EXEC);
        const long sum = std::accumulate(code.begin(), code.end(), 0L);
        if (sum == 0 || ResidentKb(code.data()) != Size() >> 10) std::_Exit(2);
        dl_iterate_phdr(
            [](dl_phdr_info*, size_t, void* pages) noexcept {
              GiveBackFreedMemory();
              auto& code = *static_cast<std::span<unsigned char>*>(pages);
              if (ResidentKb(code.data()) != Size() >> 10) std::_Exit(1);
              return 1;  // once
            },
            &code);
        WaitForCodePages();
        if (ResidentKb(code.data()) != 0) std::_Exit(3);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zembrel
