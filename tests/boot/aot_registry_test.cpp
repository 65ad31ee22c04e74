#include <gtest/gtest.h>

#include "boot/utils/aot_registry.h"
#include "boot/utils/scrambler.h"
#include "engine/core/errors.h"
#include "engine/host/data_folder.h"
#include "support/engine/engine_test.h"

namespace zembrel::boot {
namespace {

using AOTUtils::Bytes;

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
  const AOTUtils::ParsedPath parsed = AOTUtils::ParseRelativePath("Temp/Save.txt");
  EXPECT_EQ(parsed.directoryPath, "Temp/");
  EXPECT_EQ(parsed.fileName, "Save.txt");
  for (const char* escaping : {"../outside.txt", "Temp/../../x", ""}) {
    EXPECT_THROW(AOTUtils::ParseRelativePath(escaping), InvalidArgument) << escaping;
  }

  const struct {
    std::int64_t length;
    const char* text;
  } sizes[] = {{1023, "1,023.00B"},
               {1024, "1.00KB"},
               {1024 * 1024, "1,024.00KB"},
               {1024 * 1024 + 1, "1.00MB"},
               {5LL * 1024 * 1024 * 1024, "5.00GB"}};
  for (const auto& s : sizes) EXPECT_EQ(AOTUtils::GetSizeInfoByFileLength(s.length), s.text) << s.length;
}

}  // namespace
}  // namespace zembrel::boot
