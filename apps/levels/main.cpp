// Makes the city game's levels from a seed, checks every one, and writes each as a bundle of its own together with
// the level list. The build runs it before baking; a level that breaks a rule fails the build.

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>

#include "levels/auto_player.h"
#include "levels/generator.h"
#include "levels/level_file.h"
#include "levels/validator.h"

namespace fs = std::filesystem;
using namespace zembrel::levels;

namespace {

// Writes only what changed, so that the baker redoes nothing for levels that stayed the same.
void WriteIfChanged(const fs::path& path, const std::string& content) {
  {
    // The block closes this stream before the same path is opened for writing below.
    std::ifstream in(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read from the buffer directly, so reaching the end leaves the stream good. It
    // tests false when the file could not be opened, and a missing file is therefore written even
    // if its content is empty.
    if (in && old == content) return;
  }
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path bundle, palette, output, stamp;
  int count = 120;
  int play = 0;
  std::int64_t seed = 2026;
  CLI::App app("Makes and checks the city game's levels.", "zembrel-levels");
  app.add_option("output", output, "The folder to fill: bundles/<level bundle>/templates/*.xml")->required();
  app.add_option("--bundle", bundle, "The city game's bundle sources, whose art and skeletons levels use")->required();
  app.add_option("--palette", palette, "The palette of the art")->required();
  app.add_option("--count", count, "How many levels");
  app.add_option("--seed", seed, "The seed of the first level");
  app.add_option("--stamp", stamp, "A file to touch when done");
  app.add_option("--play", play, "Has an automatic player play the first N levels, and prints how it fared");
  // Returns from main at once on bad arguments or a request for help, before any file is touched.
  CLI11_PARSE(app, argc, argv);

  try {
    const Art art = ReadArt(bundle, palette);
    std::vector<Level> levels;
    int broken = 0;
    for (int number = 1; number <= count; ++number) {
      Level level = GenerateLevel(number, seed);
      // The text that is validated is the very text that is written, so the check covers the
      // templates as they land on disk.
      const std::string text = LevelTemplate(level);
      for (const std::string& problem : ValidateLevel(text, art)) {
        fmt::print(stderr, "{}\n", problem);
        ++broken;
      }
      // A level with problems is written all the same. The loop goes on, so that one run lists the
      // problems of every level.
      WriteIfChanged(output / "bundles" / LevelBundle(number) / "templates" / (level.name + ".xml"), text);
      // The move comes last because the path above still needs the level's name.
      levels.push_back(std::move(level));
    }
    WriteIfChanged(output / "bundles/pavlune/templates/PavluneLevels.xml", LevelListTemplate(levels));
    for (const ItemKind& kind : ItemKinds()) {
      WriteIfChanged(output / "bundles/pavlune/templates/items" / (kind.name + ".xml"), ItemTemplate(kind));
    }
    // Play is for information: a lost level is printed but does not count as broken, so it cannot
    // fail the build.
    if (play > 0) {
      int won = 0;
      float slowest = 0;
      // Index 0 holds level 1, so a play of 3 covers levels 1 to 3. The second bound keeps the
      // index inside the list when more plays than levels are asked for.
      for (int i = 0; i < play && i < count; ++i) {
        const PlayResult result = AutoPlay(levels[i]);
        won += result.won;
        slowest = std::max(slowest, result.seconds / static_cast<float>(levels[i].timeLimit));
        fmt::print("{} {} picks, {:.0f} of {} s{}\n", levels[i].name, result.picks, result.seconds, levels[i].timeLimit,
                   result.won         ? ""
                   : result.barFilled ? ": bar full"
                                      : ": time up");
      }
      fmt::print("won {} of {}; the slowest win took {:.0f}% of its time\n", won, play, slowest * 100);
    }
    // Leaves before the stamp is touched, so a failed run never looks finished to a build that
    // watches the stamp. The files written above stay.
    if (broken > 0) {
      fmt::print(stderr, "{} problems in the levels; nothing may ship until they are gone\n", broken);
      return 1;
    }
    // Written on each success, even when no level changed, so that its time moves on although the
    // unchanged files keep theirs.
    if (!stamp.empty()) std::ofstream(stamp).put('\n');
    fmt::print("{} levels made and checked\n", count);
  } catch (const std::exception& error) {
    fmt::print(stderr, "zembrel-levels: {}\n", error.what());
    return 1;
  }
}
