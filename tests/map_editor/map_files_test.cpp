/*
 * Checks the map editor's helpers for names, folders and screenshots. Names are tested as plain
 * strings, the folder listings on tiny files that the fixture writes under the data path, and the
 * screenshot on a real frame. Each `TakeLog` call also empties the log, so every expectation
 * covers only the messages since the last one.
 */
#include "map_editor/map_files.h"

#include <fstream>

#include "engine/canvas/canvas.h"
#include "engine/host/files.h"
#include "support/engine/engine_test.h"

namespace zembrel::map_editor {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(MapNames, AreCutAtTheirUnderscoresAndFoldersAtTheirSeparators) {
  EXPECT_EQ(GetProjectParentName("art/city/Harbour_Normal.png"), "city");
  // The parent directory is that of the folder holding the file, two steps up from the picture
  // itself.
  EXPECT_EQ(GetParentDirectory("art/city/Harbour_Normal.png"), fs::path("art"));
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Shop_Red_2", "Shop_Red", "Shop"},
      {"Shop", "Shop", "Shop"},
      {"Shop_", "Shop", "Shop"},
      {"_Red", "", ""},
  };
  // A name without an underscore comes back whole, and one that starts with its only underscore
  // gives an empty string both ways.
  for (const auto& [name, withoutLast, beforeFirst] : cases) {
    EXPECT_EQ(GetNameWithoutLastUnderscore(name), withoutLast) << name;
    EXPECT_EQ(GetNameBeforeFirstUnderscore(name), beforeFirst) << name;
  }
  EXPECT_THAT(GetFileNamesWithoutPathAndExtension({"a/Harbour_Filp.png", "Park.xml", "b/c/Road"}),
              ElementsAre("Harbour_Filp", "Park", "Road"));
}

class MapFiles : public test::EngineTest {
 protected:
  // The content is a single letter, not a picture, so the listings can go by names alone.
  void Touch(const fs::path& file) { ReplaceFile(file, "x"); }

  fs::path pictures = DataPath() / "pictures";
  fs::path levels = DataPath() / "levels";
};

TEST_F(MapFiles, ABaseMapStandsTurnedHalfRoundWhenMirroredAndUnturnedOtherwise) {
  const Ref<Object> map = Object::Create("Map");
  const std::tuple<const char*, bool, bool, float> cases[] = {
      // name, base map, mirrored, turn about the vertical afterwards (the turn before is 90)
      {"Harbour_Filp", true, true, 180}, {"Harbour_Normal_2", true, false, 0}, {"Harbour_Filpped", false, false, 90},
      {"Harbour", false, false, 90},     {"Filp_Harbour", false, false, 90},
  };
  for (const auto& [name, isBase, isMirrored, turn] : cases) {
    // The map is shared by all cases, so it is turned back to 90 each time. A name that is no base
    // map must leave that turn as it is.
    map->SetLocalRotation(Vec3(0, 90, 0));
    EXPECT_EQ(CheckIsBaseMap(name), isBase) << name;
    EXPECT_EQ(CheckIsFilpMap(name, *map), isMirrored) << name;
    // Directions are compared instead of angles, since different Euler angles can describe the
    // same turn.
    const Vec3 forward = map->WorldRotationQuat() * Vec3(0, 0, 1);
    const Vec3 expected = QuatFromEuler(Vec3(0, turn, 0)) * Vec3(0, 0, 1);
    EXPECT_NEAR(glm::distance(forward, expected), 0, 1e-5) << name;
  }
}

TEST_F(MapFiles, OnlyPicturesWithoutALevelTemplateAreNewAndAMissingFolderIsSaidAndGivesNothing) {
  for (const char* file : {"Road_Normal.png", "Harbour_Filp.png", "Park_Normal.png", "notes.txt"}) {
    Touch(pictures / file);
  }
  Touch(levels / "Harbour_Filp.xml");
  // A picture among the levels is no template, so Road_Normal must still count as new.
  Touch(levels / "Road_Normal.png");

  // Without the incremental flag all three pictures are listed, sorted by name, and the text file
  // is left out.
  EXPECT_THAT(GetFilesInFolder(pictures, levels, false).value(),
              ElementsAre(pictures / "Harbour_Filp.png", pictures / "Park_Normal.png", pictures / "Road_Normal.png"));
  EXPECT_THAT(GetFileNamesWithoutExtension(pictures, "*_Normal.png"), ElementsAre("Park_Normal", "Road_Normal"));
  EXPECT_THAT(GetFileNamesWithoutExtension(pictures, "?ark*"), ElementsAre("Park_Normal"));
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::IsEmpty());

  // The folder is given without a closing separator: each picture is still a file inside it.
  EXPECT_THAT(GetFilesInFolder(pictures, levels, true).value(),
              ElementsAre(pictures / "Park_Normal.png", pictures / "Road_Normal.png"));
  EXPECT_THAT(TakeLog(LogLevel::Info), ElementsAre("使用增量更新", HasSubstr("新增的文件: ")));
  Touch(levels / "Park_Normal.xml");
  Touch(levels / "Road_Normal.xml");
  // No new pictures gives an empty list that still has a value, unlike the absent folder below,
  // which gives none.
  EXPECT_THAT(GetFilesInFolder(pictures, levels, true).value(), testing::IsEmpty());
  EXPECT_THAT(TakeLog(LogLevel::Info), ElementsAre("使用增量更新", "没有新增的文件"));

  EXPECT_FALSE(GetFilesInFolder(DataPath() / "absent", levels, true));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("找不到路径：")));
  EXPECT_TRUE(CheckFilePath({pictures, levels}));
  // Two of the three paths are bad, but only the first is logged: the check stops there.
  EXPECT_FALSE(CheckFilePath({pictures, pictures / "notes.txt", DataPath() / "absent"}));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("notes.txt")));
}

TEST_F(MapFiles, AScreenshotIsAPictureOfTheScreenWhereItSays) {
  Build(R"(<Image color="#5a2c86" anchor="fill"/>)", Canvas::Create()->GetObject());
  // The canvas has to be drawn before there is a screen to capture.
  Frames();
  const fs::path file = DataPath() / "shots" / "level.png";
  fs::create_directories(file.parent_path());
  CaptureScreenshot(file);
  std::ifstream in(file, std::ios::binary);
  // A PNG's first 24 bytes run to the end of its size: an 8-byte signature, the chunk's length and
  // type, then width and height. Bytes 18 and 19 are the width's low half, and 540 is 2 * 256 +
  // 28.
  std::string head(24, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  ASSERT_TRUE(in) << file;
  EXPECT_EQ(head.substr(1, 3), "PNG");
  // The header's width, big-endian: 540 pixels unless asked otherwise.
  EXPECT_EQ((static_cast<unsigned char>(head[18]) << 8) | static_cast<unsigned char>(head[19]), 540);
  EXPECT_THAT(TakeLog(LogLevel::Info), ElementsAre("已截图，保存到：" + file.string()));
}

}  // namespace
}  // namespace zembrel::map_editor
