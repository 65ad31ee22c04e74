/*
 * Runs the baker program on small asset trees in a temporary folder and checks what it prints and
 * writes. A test adds sources with Put, starts the baker with Bake, and looks at the text that
 * Bake returns or at the output folder. The cache lies in the same temporary folder, so a second
 * Bake in one test builds on the first, while each test starts without one.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <png.h>

#include <array>
#include <cstdlib>

#include "bake/asset_files.h"
#include "engine/mesh/model_file.h"

namespace zembrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Pixel = std::array<uint8_t, 4>;

class Baker : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "zembrel-bake-XXXXXX";
    folder = mkdtemp(pattern.data());
    Put("art/palette.json", R"({"colours": {"red": ["#ffffff", "#ff0000", "#800000"]}, "sets": {}})");
    Put("data/languages.json", R"({"data": [{"key": "EN"}, {"key": "DE"}]})");
  }

  void TearDown() override { fs::remove_all(folder); }

  void Put(const std::string& path, std::string_view content) { ReplaceFile(folder / "assets" / path, content); }

  // What the baker printed, after "failed: " if it did.
  std::string Bake(std::string_view output = "out") {
    // The relative cache and log paths count from the test's folder, as the baker runs only after
    // cd has succeeded. Standard error goes to the log as well, so that messages on either stream
    // can be matched.
    const std::string command = fmt::format("cd '{}' && '{}/zembrel-bake' --cache cache {} >log 2>&1", folder.string(),
                                            ProgramFolder().string(), output);
    const bool succeeded = std::system(command.c_str()) == 0;
    return (succeeded ? "" : "failed: ") + ContentOf(folder / "log");
  }

  // (x, y) is counted from the sprite's top left corner, and may lie in the padding around it.
  Pixel PixelOf(const std::string& name, int x, int y) {
    const auto index = JsonOf(folder / "out/sprites.json");
    const auto& sprite = index.at("sprites").at(name);
    const fs::path file = folder / "out" / index["pages"][sprite["page"].get<int>()]["file"].get<std::string>();
    png_image image{.version = PNG_IMAGE_VERSION};
    png_image_begin_read_from_file(&image, file.c_str());
    // libpng wants the format set between the two calls: the first fills in width and height, the
    // second converts to four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<Pixel> pixels(image.width * image.height);
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    // The rect starts with x and y on the page, and the pixels lie row by row. at() throws for a
    // place beyond the page's end.
    return pixels.at((sprite["rect"][1].get<int>() + y) * image.width + sprite["rect"][0].get<int>() + x);
  }

  fs::path folder;
};

TEST_F(Baker, PacksVariantsAsPremultipliedSpritesWithPaddedEdges) {
  Put("art/a.svg", R"(<svg data-scale="2">
    <symbol id="box_{colour}" viewBox="0 0 10 20" data-border="1 2 3 4" data-colours="red #0000ff">
      <rect width="10" height="20" fill="{body}" opacity=".2"/>
    </symbol>
    <symbol id="copy" viewBox="0 0 20 20"><sprite name="box_red" x="10" width="10" height="20"/></symbol>
    <symbol id="frog" viewBox="0 0 32 32"><emoji cx="16" cy="16" size="32">🐸</emoji></symbol>
  </svg>)");
  ASSERT_THAT(Bake(), HasSubstr("1 rendered"));

  const auto box = JsonOf(folder / "out/sprites.json")["sprites"]["box_red"];
  // A viewBox 20 high at data-scale 2 gives 40 pixels, while the border stays in the symbol's own
  // units.
  EXPECT_EQ(box["rect"][3], 40);
  EXPECT_EQ(box["border"], nlohmann::json({1, 2, 3, 4}));
  // Opacity .2 of 255 is 51, and premultiplying brings full red down to 51 too. The sprite starts
  // at 0, so (-8, -8) lies in the padding, which repeats the edge pixel.
  EXPECT_EQ(PixelOf("box_red", -8, -8), (Pixel{51, 0, 0, 51}));
  // The box is 20 by 40 pixels, so 27 and 47 are eight past its last column and row, 19 and 39.
  EXPECT_EQ(PixelOf("box_#0000ff", 27, 47), (Pixel{0, 0, 51, 51}));
  // The copy places the box at x 10 of 20, which is pixel 20 of 40: column 10 is empty and column
  // 30 is inside.
  EXPECT_EQ(PixelOf("copy", 10, 20), Pixel{});
  EXPECT_EQ(PixelOf("copy", 30, 20), (Pixel{51, 0, 0, 51}));
  EXPECT_GT(PixelOf("frog", 32, 26)[1], 150) << "the emoji lost its colour";
}

TEST_F(Baker, RedoesOnlyWhatChangedAndDropsWhatWent) {
  Put("sound/a.score", "sound One\nbubble 0 0.1 400 800 1\nsound Two\nmarimba c5\n");
  Put("bundles/extra/data/level.txt", "abc");
  EXPECT_THAT(Bake(), HasSubstr("2 rendered"));
  EXPECT_THAT(Bake(), HasSubstr("0 rendered, 0 written"));
  // Another output folder with the same cache: the files are needed again, but their rendering is
  // not.
  EXPECT_THAT(Bake("second-build"), HasSubstr("0 rendered"));
  EXPECT_EQ(JsonOf(folder / "out/bundles/extra/manifest.json")["files"], nlohmann::json::parse(R"([{
    "path": "data/level.txt", "size": 3,
    "sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}])"));

  Put("sound/a.score", "sound Two\nmarimba d5\n");
  EXPECT_THAT(Bake(), HasSubstr("1 rendered, 2 written"));
  EXPECT_FALSE(fs::exists(folder / "out/sound/One.wav"));
}

TEST_F(Baker, MergesTextTablesAndFillsGapsWithEnglish) {
  Put("lang/a.json", R"({"yes": {"EN": "Yes", "DE": "Ja"}})");
  Put("lang/b.json", R"({"no": {"EN": "No"}})");
  Put("bundles/extra/lang/c.json", R"({"yes": {"EN": "Sure"}})");
  Bake();
  EXPECT_EQ(JsonOf(folder / "out/lang/localization_DE.json"), nlohmann::json({{"yes", "Ja"}, {"no", "No"}}));
  // Mounted over the host, a bundle's texts must not take the host's file names.
  EXPECT_EQ(JsonOf(folder / "out/bundles/extra/lang/extra.localization_DE.json"), nlohmann::json({{"yes", "Sure"}}));
  EXPECT_FALSE(fs::exists(folder / "out/bundles/extra/lang/localization_DE.json"));
}

TEST_F(Baker, NamesTheFileAndLineOfAFault) {
  const struct {
    const char* file;
    const char* content;
    const char* message;
  } cases[] = {
      {"art/a.svg", "<svg>\n<symbol></svg>", "a.svg:2: "},
      {"art/a.svg", "<svg>\n<symbol id='a'/></svg>", "a.svg:2: viewBox"},
      {"art/a.svg", "<svg>\n<symbol id='a' viewBox='0 0 9 9' data-colours='teal'/></svg>", "a.svg:2: the palette"},
      {"art/a.svg", "<svg><symbol id='a' viewBox='0 0 9 9'><use href='#b'/></symbol></svg>", "a.svg:1: #b is not"},
      {"art/a.svg", "<svg><symbol id='a' viewBox='0 0 9 9'><sprite name='a'/></symbol></svg>", "contains itself"},
      {"art/a.svg", "<svg><symbol id='a' viewBox='0 0 9 9' data-colours='red red'/></svg>", "already drawn"},
      {"art/a.svg", "<svg><symbol id='a' viewBox='0 0 3000 9'/></svg>", "a.svg:1: is larger"},
      {"sound/a.score", "sound A\nkazoo c4", "a.score:2: \"kazoo\""},
      {"sound/a.score", "sound A\n\nharp h4", "a.score:3: \"h4\""},
      {"sound/a.score", "sound A\nharp r", "a.score:1: is silent"},
      {"lang/a.json", "{\n,}", "line 2"},
      {"fonts.json", R"({"chains": {"a": [{"family": "No Such Font"}]}})", "\"No Such Font\" is not installed"},
  };
  for (const auto& [file, content, message] : cases) {
    Put(file, content);
    EXPECT_THAT(Bake(), ::testing::AllOf(::testing::StartsWith("failed: "), HasSubstr(file), HasSubstr(message)));
    // Removing the file keeps one case's fault out of the next, whose source may have another
    // name.
    fs::remove(folder / "assets" / file);
  }
}

// A cherry: a small ball on a long stalk. At every level the ball's outline seen from above, its equator, keeps within
// a few screen units of the round shape at the widest that the level is drawn. Taking its steps from its size in the
// model alone left it an octagon.
TEST_F(Baker, ASmallRoundPartStaysRoundAtEveryLevelAtTheSizeItIsDrawn) {
  constexpr float kRadius = 0.3f;
  Put("models/cherry.json", fmt::format(R"({{"parts": [{{"shape": "ball", "radius": {}}},
    {{"shape": "box", "size": [0.1, 1.6, 0.1], "at": [0, 1, 0], "radius": 0}}]}})",
                                        kRadius));
  ASSERT_THAT(Bake(), Not(HasSubstr("failed")));
  const Model model = DecodeModel(ContentOf(folder / "out/models/cherry.mesh"), "cherry");
  const Box3 bounds = model.levels.front().mesh->Bounds();
  const float across = glm::length(bounds.Size());
  for (const Model::Level& level : model.levels) {
    const float widest = std::isfinite(level.widest) ? level.widest : 1080;  // the finest: up to the screen's width
    std::vector<float> angles;
    for (const LitVertex& corner : level.mesh->vertices) {
      const Vec3 p = corner.position;
      // The stalk starts at y = 0.2, so what lies at height 0 and at the ball's radius is the
      // equator.
      if (std::abs(p.y) < 1e-4f && std::abs(glm::length(p) - kRadius) < 1e-3f) angles.push_back(std::atan2(p.z, p.x));
    }
    std::ranges::sort(angles);
    ASSERT_GE(angles.size(), 4u) << widest;
    // atan2 jumps from pi to -pi, so the step across that seam is no difference of sorted
    // neighbours. With angles from -3 to 3 it is 2 pi - 6, about 0.28.
    float widestStep = 2 * kPi + angles.front() - angles.back();
    for (std::size_t i = 1; i < angles.size(); ++i) widestStep = std::max(widestStep, angles[i] - angles[i - 1]);
    // The middle of a straight edge lies this far inside the true circle. An octagon's step of 45
    // degrees gives about 0.023; with the model's diagonal of about 2.27 drawn 1080 wide, that is
    // some 11 screen units, far over the limit.
    const float gap = kRadius * (1 - std::cos(widestStep / 2));
    EXPECT_LE(gap * widest / across, 2.6f) << widest;
  }
}

TEST_F(Baker, LeavesAFolderOfOtherFilesAlone) {
  // The sources' own folder is named as the output here, and it holds files that the baker did not
  // write.
  EXPECT_THAT(Bake("assets"), HasSubstr("choose an empty folder"));
  EXPECT_TRUE(fs::exists(folder / "assets/art/palette.json"));
}

}  // namespace
}  // namespace zembrel
