#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

#include "boot/utils/aot_const.h"
#include "boot/utils/aot_registry.h"
#include "boot/utils/scrambler.h"
#include "boot/utils/value.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/host/data_folder.h"
#include "engine/host/desktop.h"
#include "engine/host/web.h"
#include "os/temp_folder.h"
#include "support/engine/engine_test.h"
#include "support/local_server.h"
#include "support/pipe_that_holds_nobody.h"

namespace zembrel::boot {
namespace {

using AOTUtils::Bytes;

// Takes every right to a file or folder away until the end of the scope. Root reads and enters whatever it likes, so
// as root this thread also gives up that power meanwhile. `Holds()` is false where neither works (a test skips then).
class Unreadable {
 public:
  explicit Unreadable(std::filesystem::path path)
      : path(std::move(path)), rights(std::filesystem::status(this->path).permissions()) {
    if (syscall(SYS_capget, &header, saved) != 0) return;
    __user_cap_data_struct lessened[2] = {saved[0], saved[1]};
    lessened[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    isLessened = syscall(SYS_capset, &header, lessened) == 0;
    // Without throwing: a constructor that throws runs no destructor, and the thread would keep the lessened powers.
    std::error_code failed;
    std::filesystem::permissions(this->path, std::filesystem::perms::none, failed);
    const int opened = open(this->path.c_str(), O_RDONLY | O_CLOEXEC);
    holds = !failed && opened < 0;
    if (opened >= 0) close(opened);
  }
  ~Unreadable() {
    if (isLessened) syscall(SYS_capset, &header, saved);
    std::error_code failed;
    std::filesystem::permissions(path, rights, failed);
  }
  Unreadable(const Unreadable&) = delete;
  Unreadable& operator=(const Unreadable&) = delete;

  bool Holds() const { return holds; }

 private:
  std::filesystem::path path;
  std::filesystem::perms rights;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2]{};
  bool isLessened = false;
  bool holds = false;
};

class AotRegistry : public test::EngineTest {
 protected:
  void SetUp() override { AOTUtils::Init(); }

  static std::string Text(const std::any& value) { return std::any_cast<std::string>(value); }
};

TEST_F(AotRegistry, RoutinesAreReachedByNameAndEachUndoesItself) {
  // Texts beyond 8 bits and surrogate pairs come back as they were.
  for (const std::string plain : {"", "{\"classicBestScore\":700}", "Zoë 🧩 ملعب"}) {
    const std::string scrambled = Text(AOTUtils::Call("es", {plain, std::string("wqoxmtpe")}));
    if (!plain.empty()) EXPECT_NE(scrambled, plain);
    EXPECT_EQ(Text(AOTUtils::Call("ds", {scrambled, std::string("wqoxmtpe")})), plain);
  }
  // The stored files stay readable: the routine is the scrambler's own.
  EXPECT_EQ(Text(AOTUtils::Call("es", {std::string("abc"), std::string("key")})),
            scrambler::ScrambleText("abc", "key"));
  EXPECT_EQ(std::any_cast<Bytes>(AOTUtils::Call("sb", {std::string("abcdefgh"), 8})),
            (Bytes{37, 'h', 'a', 'g', 'b', 'f', 'c', 'e'}));

  const Bytes bytes{1, 2, 3, 250};
  const auto scrambled = std::any_cast<Bytes>(AOTUtils::Call("eb", {bytes, std::string("k")}));
  EXPECT_EQ(std::any_cast<Bytes>(AOTUtils::Call("db", {scrambled, std::string("k")})), bytes);
  EXPECT_THROW(AOTUtils::Call("eb", {std::string("not bytes"), std::string("k")}), InvalidArgument);

  // Unknown names and parameters of the wrong kind give nothing.
  EXPECT_FALSE(AOTUtils::Call("zz", {}).has_value());
  EXPECT_FALSE(AOTUtils::Call("es", {1, 2}).has_value());
  EXPECT_EQ(std::any_cast<int>(AOTUtils::GetData("missing", 5)), 5);
}

TEST_F(AotRegistry, FilesAreScrambledInPlaceAndReadBack) {
  DataFolder& folder = Shared<DataFolder>();
  folder.Write("Levels/a.json", "{\"a\":1}");
  folder.Write("Levels/deep/b.json", "{\"b\":2}");
  folder.Write("Levels/a.json.meta", "kept");
  folder.WaitUntilIdle();
  AOTUtils::Call("ef", {std::string("Levels")});
  folder.WaitUntilIdle();
  EXPECT_NE(folder.Read("Levels/a.json"), "{\"a\":1}");
  EXPECT_EQ(folder.Read("Levels/a.json.meta"), "kept");
  EXPECT_EQ(Text(AOTUtils::Call("lft", {std::string("Levels/deep/b.json")})), "{\"b\":2}");
  AOTUtils::Call("ef", {std::string("Levels/a.json")});
  folder.WaitUntilIdle();
  EXPECT_EQ(folder.Read("Levels/a.json"), "{\"a\":1}");  // Twice is as before.
  EXPECT_FALSE(AOTUtils::Call("lfb", {std::string("Levels/none.json")}).has_value());
}

TEST_F(AotRegistry, PathsAreJoinedCleanedAndKeptInTheDataFolder) {
  EXPECT_EQ(AOTUtils::CombinePath({"a/", "/b", "c"}), "a/b/c");
  EXPECT_EQ(AOTUtils::CombinePath({"a", "", "b"}), "a//b");
  EXPECT_EQ(AOTUtils::ConvertPath("\\a\\b\\", "\\", "/", false, false), "a/b");
  EXPECT_EQ(AOTUtils::ConvertPath("", "\\", "/", true, true), "");
  EXPECT_EQ(AOTUtils::GetLastNameForPath("a/b/"), "b");
  EXPECT_EQ(AOTUtils::GetLastNameForPath("a\\b/c.txt", {"\\", "/"}), "c.txt");
  EXPECT_EQ(AOTUtils::CombinePath(true, true, {"a", "b/"}), "/a/b/");
  EXPECT_EQ(AOTUtils::CombinePath(false, true, {"/a/"}), "a/");
  EXPECT_EQ(AOTUtils::CombineStr({"Temp", "/", "Save.txt"}), "Temp/Save.txt");
  EXPECT_EQ(AOTUtils::CombineStr("-", false, false, {"-a--b-", "c"}), "a-b-c");

  const struct {
    bool absolute;
    const char* path;
    const char* folder;
    const char* name;
  } splits[] = {{false, "Temp/Save.txt", "Temp/", "Save.txt"},
                {false, "Save.txt", "", "Save.txt"},
                {false, "Temp\\TextData\\a.json", "Temp/TextData/", "a.json"},
                {true, "/x/y/z.txt", "/x/y/", "z.txt"},
                {true, "x/z.txt", "x/", "z.txt"},
                {true, "//x//z.txt", "/x/", "z.txt"}};
  for (const auto& s : splits) {
    const AOTUtils::ParsedPath parsed =
        s.absolute ? AOTUtils::ParseAbsolutePath(s.path) : AOTUtils::ParseRelativePath(s.path);
    EXPECT_EQ(parsed.directoryPath, s.folder) << s.path;
    EXPECT_EQ(parsed.fileName, s.name) << s.path;
  }
  EXPECT_THROW(AOTUtils::ParseAbsolutePath("///"), InvalidArgument);
  for (const char* escaping : {"../outside.txt", "Temp/../../x", ""}) {
    EXPECT_THROW(AOTUtils::ParseRelativePath(escaping), InvalidArgument) << escaping;
  }

  const struct {
    std::int64_t length;
    const char* text;
  } sizes[] = {{0, "0.00B"},
               {-123, "-123.00B"},
               {-123456, "-123,456.00B"},
               {1023, "1,023.00B"},
               {1024, "1.00KB"},
               {1536, "1.50KB"},
               {1024 * 1024, "1,024.00KB"},
               {1024 * 1024 + 1, "1.00MB"},
               {3 * 1024 * 1024, "3.00MB"},
               {5LL * 1024 * 1024 * 1024, "5.00GB"}};
  for (const auto& s : sizes) EXPECT_EQ(AOTUtils::GetSizeInfoByFileLength(s.length), s.text) << s.length;
}

// A size is written with the marks of the device's locale, as its players write a number: the loading screen's
// "Téléchargé : 1 024,00KB" on a French device, with the space that never breaks a line.
TEST_F(AotRegistry, SizesAreWrittenAsTheDevicesLocaleWritesNumbers) {
  const struct {
    const char* locale;
    std::int64_t length;
    const char* text;
  } sizes[] = {{"fr_FR", 1024 * 1024, "1\u202f024,00KB"},
               {"fr_CA", 1536, "1,50KB"},
               {"ru_RU", -123456, "-123\u00a0456,00B"},
               {"de_DE", 5LL * 1024 * 1024 * 1024 * 1024, "5.120,00GB"},
               {"es", 1023, "1.023,00B"},
               {"ja_JP", 1023, "1,023.00B"},
               {"zh_CN", 3 * 1024 * 1024, "3.00MB"},
               {"ar_SA", 1023, "1,023.00B"},
               {"pt_BR", 1023, "1,023.00B"},
               {"", 999, "999.00B"}};
  for (const auto& s : sizes) EXPECT_EQ(AOTUtils::GetSizeInfoByFileLength(s.length, s.locale), s.text) << s.locale;

  Shared<VirtualDesktop>().locale = "fr_FR.UTF-8";
  EXPECT_EQ(AOTUtils::GetSizeInfoByFileLength(1536), "1,50KB") << "the device's own locale";
  Shared<VirtualDesktop>().locale = "C";
  EXPECT_EQ(AOTUtils::GetSizeInfoByFileLength(1536), "1.50KB") << "a system without a locale writes English";
}

TEST_F(AotRegistry, FilesOfTheDataFolderAreReadAsTextOrBytes) {
  Shared<DataFolder>().Write("Temp/a.bin", std::string("\x00\xff", 2));
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_EQ(AOTUtils::ReadFileBytesInPersistent("Temp/a.bin"), (Bytes{0, 255}));
  EXPECT_EQ(AOTUtils::ReadFileBytesInPersistent("Temp/none.bin"), std::nullopt);
  EXPECT_THROW(AOTUtils::ReadFileBytesInPersistent("../a.bin"), InvalidArgument);
}

// What stands in a file's place and cannot be read as one (a folder, a pipe that nothing writes) reads as no file, and
// is never waited on.
TEST_F(AotRegistry, WhatIsNoFileReadsAsNone) {
  const std::filesystem::path place = Shared<DataFolder>().PathOf("Temp/Save.dat");
  std::optional<test::PipeThatHoldsNobody> pipe;
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  for (const Case& c : {Case{"a folder", [&] { std::filesystem::create_directories(place / "inside"); }},
                        Case{"a pipe", [&] { ASSERT_TRUE(pipe.emplace(place).Made()); }}}) {
    std::filesystem::create_directories(place.parent_path());
    c.make();
    EXPECT_EQ(AOTUtils::ReadFileTextInPersistent("Temp/Save.dat"), std::nullopt) << c.name;
    EXPECT_EQ(AOTUtils::ReadFileBytesInPersistent("Temp/Save.dat"), std::nullopt) << c.name;
    EXPECT_EQ(AOTUtils::GetFileTextByRelativePath("Temp/Save.dat"), std::nullopt) << c.name;
    EXPECT_TRUE(AOTUtils::GetFileBytesByRelativePath("Temp/Save.dat").empty()) << c.name;
    for (const char* routine : {"lft", "lfb"}) {
      EXPECT_FALSE(AOTUtils::Call(routine, {std::string("Temp/Save.dat")}).has_value()) << c.name << " " << routine;
      EXPECT_FALSE(AOTUtils::Call(routine, {place.string()}).has_value()) << c.name << " " << routine;
    }
    EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Contains(testing::HasSubstr("Save.dat"))) << c.name;
    // Nor can it be added to: that is logged, as a write that fails.
    AOTUtils::WriteStringToFileInPersistent("Temp/Save.dat", "more", true);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(testing::HasSubstr("写入文件"))) << c.name;
    pipe.reset();
    std::filesystem::remove_all(place.parent_path());
  }
}

TEST_F(AotRegistry, AbsolutePathsAreReadAndWrittenOnlyInsideTheDataFolder) {
  DataFolder& folder = Shared<DataFolder>();
  const std::string root = folder.Path().string();
  folder.Write("Temp/a.txt", "\xEF\xBB\xBFmarked");
  folder.WaitUntilIdle();
  EXPECT_EQ(AOTUtils::ReadFileText(root + "/Temp/a.txt"), "marked");
  EXPECT_EQ(AOTUtils::ReadFileBytes(root + "/Temp/./a.txt")->size(), 9U) << "bytes keep the mark";
  EXPECT_EQ(AOTUtils::ReadFileText(root + "/Temp/none.txt"), std::nullopt);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());

  const os::TempFolder outside;
  std::ofstream(outside.Path() / "secret.txt") << "secret";
  std::filesystem::create_directory_symlink(outside.Path(), folder.Path() / "link");
  for (const std::string& path : {(outside.Path() / "secret.txt").string(), root + "/../secret.txt",
                                  root + "/link/secret.txt", std::string("Temp/a.txt"), root}) {
    EXPECT_EQ(AOTUtils::ReadFileText(path), std::nullopt) << path;
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("outside the data folder"))) << path;
  }

  AOTUtils::WriteStringToFile(root + "/Temp/b.txt", "one", false);
  AOTUtils::WriteStringToFile(root + "/Temp/b.txt", " two", true);
  AOTUtils::WriteStringToFile((outside.Path() / "written.txt").string(), "no", false);
  folder.WaitUntilIdle();
  EXPECT_EQ(folder.Read("Temp/b.txt"), "one two");
  EXPECT_FALSE(std::filesystem::exists(outside.Path() / "written.txt"));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(testing::HasSubstr("写入文件")));

  // A scrambled file is read by its absolute path too.
  folder.Write("Levels/c.json", "{\"c\":3}");
  folder.WaitUntilIdle();
  AOTUtils::Call("ef", {std::string("Levels/c.json")});
  folder.WaitUntilIdle();
  EXPECT_EQ(Text(AOTUtils::Call("lft", {root + "/Levels/c.json"})), "{\"c\":3}");
}

// A folder or a file that cannot be read is left as it is, and says so; the rest is scrambled.
TEST_F(AotRegistry, WhatCannotBeReadIsSkippedByTheWalk) {
  DataFolder& folder = Shared<DataFolder>();
  for (const char* name : {"Levels/a.json", "Levels/locked/b.json", "Levels/secret.json", "Levels/z/c.json"}) {
    folder.Write(name, "{}");
  }
  folder.WaitUntilIdle();
  {
    const Unreadable locked(folder.Path() / "Levels" / "locked");
    const Unreadable secret(folder.Path() / "Levels" / "secret.json");
    if (!locked.Holds() || !secret.Holds()) GTEST_SKIP() << "this thread reads any folder and file";
    EXPECT_NO_THROW(AOTUtils::Call("ef", {std::string("Levels")}));
    folder.WaitUntilIdle();
  }
  EXPECT_THAT(TakeLog(LogLevel::Error),
              testing::UnorderedElementsAre(testing::HasSubstr("locked\" cannot be read"),
                                            testing::HasSubstr("secret.json\" cannot be read")));
  EXPECT_EQ(folder.Read("Levels/locked/b.json"), "{}");
  EXPECT_EQ(folder.Read("Levels/secret.json"), "{}");
  for (const char* name : {"Levels/a.json", "Levels/z/c.json"}) {
    EXPECT_NE(folder.Read(name), "{}") << name;
    EXPECT_EQ(Text(AOTUtils::Call("lft", {std::string(name)})), "{}") << name;
  }
}

// A path given to "ef" is the data folder's by its name there or by its absolute path; one that leads out of the
// folder, through a link or otherwise, scrambles nothing and says so.
TEST_F(AotRegistry, FilesAreScrambledOnlyInsideTheDataFolder) {
  DataFolder& folder = Shared<DataFolder>();
  const std::string root = folder.Path().string();
  folder.Write("Levels/a.json", "{\"a\":1}");
  folder.WaitUntilIdle();
  const os::TempFolder outside;
  std::ofstream(outside.Path() / "secret.json") << "secret";
  std::filesystem::create_directory_symlink(outside.Path(), folder.Path() / "Levels" / "link");
  std::filesystem::create_symlink("a.json", folder.Path() / "Levels" / "alias.json");

  AOTUtils::Call("ef", {root + "/Levels"});
  folder.WaitUntilIdle();
  EXPECT_NE(folder.Read("Levels/a.json"), "{\"a\":1}");
  for (const char* name : {"Levels/a.json", "Levels/alias.json"}) {
    EXPECT_EQ(Text(AOTUtils::Call("lft", {std::string(name)})), "{\"a\":1}") << name;
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());

  for (const std::string& path : {std::string("Levels/link"), std::string("Levels/link/secret.json"),
                                  root + "/Levels/link", (outside.Path() / "secret.json").string(), root + "/../x"}) {
    AOTUtils::Call("ef", {path});
    folder.WaitUntilIdle();
    std::ifstream in(outside.Path() / "secret.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret") << path;
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("outside the data folder"))) << path;
  }
}

// "ef" takes a name in the data folder as it takes the same place by its absolute path. A link to another file of the
// folder is replaced by a scrambled copy under its own key, as the walk of a folder does, and its target is kept. A
// name that leaves the folder, and the folder itself, scramble nothing and say why.
TEST_F(AotRegistry, AFileIsScrambledByAnyNameOfItsPlaceAndALinkUnderItsOwnName) {
  DataFolder& folder = Shared<DataFolder>();
  const std::string root = folder.Path().string();
  const std::filesystem::path alias = folder.Path() / "Levels" / "alias.json";
  struct Case {
    std::string path;
    bool fileScrambled;
    bool linkReplaced;
    const char* error;
  };
  for (const auto& [path, fileScrambled, linkReplaced, error] : {
           Case{"Levels/../Levels", true, true, nullptr},
           Case{"./Levels", true, true, nullptr},
           Case{root + "/Levels/../Levels", true, true, nullptr},
           Case{"Levels/./a.json", true, false, nullptr},
           Case{"Levels/alias.json", false, true, nullptr},
           Case{root + "/Levels/alias.json", false, true, nullptr},
           Case{"../x.json", false, false, "outside the data folder"},
           Case{"Levels/../../x.json", false, false, "outside the data folder"},
           Case{"", false, false, "is the data folder itself"},
           Case{".", false, false, "is the data folder itself"},
           Case{root, false, false, "is the data folder itself"},
       }) {
    SCOPED_TRACE(path);
    folder.Write("Levels/a.json", "{\"a\":1}");
    folder.WaitUntilIdle();
    std::filesystem::remove(alias);
    std::filesystem::create_symlink("a.json", alias);

    EXPECT_NO_THROW(AOTUtils::Call("ef", {path}));
    folder.WaitUntilIdle();
    EXPECT_EQ(folder.Read("Levels/a.json") != "{\"a\":1}", fileScrambled);
    EXPECT_EQ(Text(AOTUtils::Call("lft", {std::string("Levels/a.json")})) == "{\"a\":1}", fileScrambled);
    EXPECT_EQ(std::filesystem::is_symlink(alias), !linkReplaced);
    if (linkReplaced) EXPECT_EQ(Text(AOTUtils::Call("lft", {std::string("Levels/alias.json")})), "{\"a\":1}");
    const std::vector<std::string> errors = TakeLog(LogLevel::Error);
    if (error) {
      EXPECT_THAT(errors, testing::ElementsAre(testing::HasSubstr(error)));
    } else {
      EXPECT_THAT(errors, testing::IsEmpty());
    }
  }
}

// The stream restores a scrambled file as it reads, whatever the sizes of its reads: each piece meets the key where
// the piece lies in the file.
TEST_F(AotRegistry, AStreamReadInChunksOfAnySizeRestoresWhatOneXorOfTheWholeFileWould) {
  Bytes plain(1000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  const Bytes key = scrambler::KeyBytes("save.txt", 16);
  Bytes scrambled = plain;
  scrambler::XorBytes(scrambled, key);
  DataFolder& folder = Shared<DataFolder>();
  folder.Write("Temp/stream.bin", std::string(scrambled.begin(), scrambled.end()));
  const std::string path = (folder.Path() / "Temp/stream.bin").string();
  for (const std::size_t chunk : {1, 3, 16, 17, 999, 4096}) {
    AOTUtils::XorReadStream stream(key, path);
    Bytes read(plain.size() + 5, 0);
    std::size_t at = 0;
    while (const std::size_t got = stream.Read(read, at, chunk)) at += got;
    read.resize(at);
    EXPECT_EQ(read, plain) << chunk;
  }
  // At an offset into the caller's array, and never past its end.
  AOTUtils::XorReadStream stream(key, path);
  Bytes small(4, 0xAA);
  EXPECT_EQ(stream.Read(small, 2, 10), 2U);
  EXPECT_EQ(small, (Bytes{0xAA, 0xAA, plain[0], plain[1]}));

  const os::TempFolder outside;
  std::ofstream(outside.Path() / "other.bin") << "x";
  EXPECT_THROW(AOTUtils::XorReadStream(key, (outside.Path() / "other.bin").string()), InvalidArgument);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("outside the data folder")));
  EXPECT_THROW(AOTUtils::XorReadStream(key, (folder.Path() / "Temp/none.bin").string()), Error);
  AOTUtils::XorReadStream unkeyed({}, path);
  EXPECT_THROW(unkeyed.ReadToEnd(), InvalidArgument);
}

// Where the data folder has no copy, or an empty one, the shipped copy is read by its address in the streamed folder:
// here that of a platform whose addresses are "file://" ones, the streamed folder beside the data.
TEST_F(AotRegistry, AFileTheDataFolderLacksIsReadByItsAddressInTheStreamedFolder) {
  const os::TempFolder install;
  const Ref<AotConst> aot = Build(R"(<Object name="Start"><boot.AotConst/></Object>)")->Get<AotConst>();
  aot->platform = RuntimePlatform::WindowsPlayer;
  aot->dataPath = install.Path().generic_string();
  const std::filesystem::path streamed = install / "StreamingAssets";
  std::filesystem::create_directories(streamed / "Temp");
  std::ofstream(streamed / "Temp/Rules.json", std::ios::binary) << "\xEF\xBB\xBFshipped";
  std::ofstream(streamed / "Temp/Empty.json", std::ios::binary) << "";
  Bytes secret{'s', 1, 2, 3};
  scrambler::XorBytes(secret, scrambler::KeyBytes("secret.bin", 16));
  std::ofstream(streamed / "Temp/Secret.bin", std::ios::binary) << std::string(secret.begin(), secret.end());
  const std::string address = "file://" + streamed.generic_string() + "/Temp/Rules.json";

  EXPECT_EQ(AOTUtils::GetFileTextByRelativePath("Temp/Rules.json"), "shipped");
  EXPECT_EQ(AOTUtils::GetFileBytesByRelativePath("Temp/Rules.json").size(), 10U) << "bytes come as they are";
  EXPECT_EQ(AOTUtils::ReadFileTextByWebRequest(address), "shipped");
  EXPECT_EQ(std::any_cast<Bytes>(AOTUtils::Call("lfb", {std::string("Temp/Secret.bin")})), (Bytes{'s', 1, 2, 3}));
  EXPECT_EQ(AOTUtils::GetFileTextByRelativePath("Temp/Empty.json"), std::nullopt);
  EXPECT_TRUE(AOTUtils::GetFileBytesByRelativePath("Temp/Empty.json").empty());

  // The data folder's copy comes first, unless it is empty.
  DataFolder& folder = Shared<DataFolder>();
  folder.Write("Temp/Rules.json", "mine");
  folder.WaitUntilIdle();
  EXPECT_EQ(AOTUtils::GetFileTextByRelativePath("Temp/Rules.json"), "mine");
  folder.Write("Temp/Rules.json", "");
  folder.WaitUntilIdle();
  EXPECT_EQ(AOTUtils::GetFileTextByRelativePath("Temp/Rules.json"), "shipped");

  // Nothing outside the streamed folder is read by a file address, whichever way it is reached.
  std::ofstream(install / "private.txt") << "private";
  std::filesystem::create_symlink(install / "private.txt", streamed / "Temp/Link.json");
  for (const std::string& url :
       {"file://" + streamed.generic_string() + "/../private.txt", (install / "private.txt").generic_string(),
        "file://" + streamed.generic_string() + "/Temp/Link.json", std::string("file://Temp/Rules.json"),
        std::string("ftp://example/Rules.json")}) {
    EXPECT_EQ(AOTUtils::ReadFileTextByWebRequest(url), std::nullopt) << url;
    EXPECT_TRUE(AOTUtils::ReadFileBytesByWebRequest(url).empty()) << url;
  }
  EXPECT_EQ(AOTUtils::GetFileTextByRelativePath("Temp/Link.json"), std::nullopt);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("streamed folder")));
  // A file that is not there is none, and no fault: most have no shipped copy. What is there but no file is one.
  EXPECT_EQ(AOTUtils::ReadFileTextByWebRequest("file://" + streamed.generic_string() + "/Temp/None.json"),
            std::nullopt);
  std::filesystem::create_directories(streamed / "Temp/Folder.json");
  EXPECT_TRUE(AOTUtils::GetFileBytesByRelativePath("Temp/Folder.json").empty());
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::ElementsAre(testing::HasSubstr("Folder.json")));
}

// Over the network the reader waits for the whole answer; a failed one, or one of 400 and above, reads as none.
TEST_F(AotRegistry, AnAddressOnTheNetworkIsReadInPlace) {
  const test::ScopedEnvironment direct{"no_proxy", "*"};
  const test::LocalServer server("/Temp/Rules.json");
  const std::string& url = server.url;
  EXPECT_EQ(AOTUtils::ReadFileTextByWebRequest(url), std::nullopt) << "nothing listens yet";
  auto answered = server.AnswerOnce("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n\xEF\xBB\xBFserved");
  EXPECT_EQ(AOTUtils::ReadFileTextByWebRequest(url), "served");
  EXPECT_THAT(answered.get(), testing::StartsWith("GET /Temp/Rules.json "));
  answered = server.AnswerOnce("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_EQ(AOTUtils::ReadFileBytesByWebRequest(url), (Bytes{'a', 'b', 'c'}));
  answered = server.AnswerOnce("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
  EXPECT_TRUE(AOTUtils::ReadFileBytesByWebRequest(url).empty());
  answered = server.AnswerOnce("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\ncut");
  EXPECT_EQ(AOTUtils::ReadFileTextByWebRequest(url), std::nullopt) << "an answer that breaks off";
  answered.get();
  // Each failure says why, naming the address once.
  const auto namesItOnce = [&url](const std::string& line) {
    return line.find(url) != std::string::npos && line.find(url) == line.rfind(url);
  };
  EXPECT_THAT(TakeLog(LogLevel::Warning),
              testing::ElementsAre(testing::AllOf(testing::HasSubstr("connect"), testing::Truly(namesItOnce)),
                                   testing::AllOf(testing::HasSubstr("404"), testing::Truly(namesItOnce)),
                                   testing::Truly(namesItOnce)));

  // What the game answers itself never goes out to whatever listens at that address.
  Shared<Web>().Serve(url.substr(0, url.find("/Temp/") + 1),
                      [](WebRequest) { return FromResult(WebResponse{.body = "in the game"}); });
  EXPECT_TRUE(AOTUtils::ReadFileBytesByWebRequest(url).empty());
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::ElementsAre(testing::HasSubstr("inside the game")));
}

// The frame stands still while a file is read in place, so an answer beyond the ceiling is dropped as it arrives,
// whether or not its length is announced, and reads as a failure.
TEST_F(AotRegistry, AnAnswerLargerThanTheCeilingReadsAsNone) {
  const test::ScopedEnvironment direct{"no_proxy", "*"};
  const test::LocalServer server("/Temp/Rules.json");
  const std::string atCeiling(AOTUtils::kInPlaceReadBytes, 'a');
  auto answered = server.AnswerOnce("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + atCeiling);
  EXPECT_EQ(AOTUtils::ReadFileBytesByWebRequest(server.url).size(), AOTUtils::kInPlaceReadBytes);
  answered.get();
  answered = server.AnswerOnce(
      fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\n{}b", atCeiling.size() + 1, atCeiling));
  EXPECT_EQ(AOTUtils::ReadFileTextByWebRequest(server.url), std::nullopt);
  answered.get();
  answered = server.AnswerOnce("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + atCeiling + "b");
  EXPECT_TRUE(AOTUtils::ReadFileBytesByWebRequest(server.url).empty());
  answered.get();
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::ElementsAre(testing::HasSubstr("larger than the 16 MiB"),
                                                               testing::HasSubstr("larger than the 16 MiB")));
}

TEST(Value, HoldsItsTypesDefaultUntilSetAndIsSharedByItsHolders) {
  EXPECT_EQ(Value<int>().Get(), 0);
  EXPECT_EQ(Value<std::string>().Get(), "");
  EXPECT_EQ(Value<std::shared_ptr<int>>().Get(), nullptr);
  const auto shared = std::make_shared<Value<std::string>>("first");
  const std::shared_ptr<Value<std::string>> other = shared;
  other->Set("second");
  EXPECT_EQ(shared->Get(), "second");
}

}  // namespace
}  // namespace zembrel::boot
