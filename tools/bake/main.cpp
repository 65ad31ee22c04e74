// Bakes the sources under assets/ into what the game loads. docs/art.md describes both.

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "atlas.h"
#include "models.h"
#include "synth.h"
#include "texts.h"

namespace zembrel::bake {

namespace {

// An output folder counts as baked when it holds this file, so Bake also uses it as a marker.
constexpr const char* kManifest = "manifest.json";
constexpr const char* kFonts = "fonts.json";

struct Options {
  fs::path source = "assets";
  fs::path output;
  fs::path cache;
  fs::path stamp;
  fs::path generated;  // made by the build's generators, in the layout of the sources: only copied
  // Text that a drawing's path must contain to appear on the contact sheet; unused in a normal
  // bake.
  std::string sheetOf;
};

// An XDG_CACHE_HOME that is set but empty counts as unset. Without HOME the cache lands under the
// current directory.
fs::path DefaultCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache) return fs::path(cache) / "zembrel/bake";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : ".") / ".cache/zembrel/bake";
}

// BakedFiles is sorted by path, so the same files give the same rows, and with them the same
// version, whatever order they were baked in. A change to one path or one byte of content changes
// the version.
std::string Manifest(const std::string& name, const BakedFiles& files) {
  auto rows = nlohmann::ordered_json::array();
  for (const auto& [path, content] : files) {
    rows.push_back({{"path", path}, {"size", content.size()}, {"sha256", Digest(content)}});
  }
  return nlohmann::ordered_json{{"name", name}, {"version", Digest(rows.dump()).substr(0, 16)}, {"files", rows}}.dump();
}

// The game's own assets and every bundle have the same layout, and share the palette and the list of languages.
BakedFiles BakeFolder(const fs::path& folder, const std::string& name, const fs::path& root, Oven& oven,
                      const fs::path& generated = {}) {
  // The folder that is itself the root passes an empty scope, a bundle its own name.
  const std::string scope = folder == root ? "" : name;
  BakedFiles files = BakeDictionaries(folder / "lang", root / "data/languages.json", scope);
  if (fs::exists(folder / "art")) {
    files["sprites.json"] = BakeArt(folder / "art", Palette(root / "art/palette.json"), oven);
  }
  if (fs::exists(folder / kFonts)) files[kFonts] = BakeFontChains(folder / kFonts);
  for (const Score& score : ReadScores(folder / "sound")) {
    // The score is captured by value, because the lambda runs in Serve, when the loop variable is
    // gone. Its source text serves as the recipe, so it has to change whenever the sound would.
    oven.Order(fmt::format("sound/{}.wav", score.name), score.source, [score] { return RenderWav(score); });
  }
  // Serve also empties the oven, so the next folder baked with it gets only its own files. merge
  // keeps an entry that is already there, while the assignments further down replace it.
  files.merge(oven.Serve());
  files.merge(BakeModels(folder / "models"));

  // Matched against the first component of the relative path only: "art/cat.svg" is skipped,
  // "data/art/cat.svg" is copied.
  const std::set<fs::path> notCopied = {"art", "sound", "lang", "bundles", "models", kFonts};
  for (const fs::path& file : ListFiles(folder)) {
    const fs::path path = file.lexically_relative(folder);
    if (!notCopied.contains(*path.begin())) files[path.generic_string()] = ReadFile(file);
  }
  if (!generated.empty() && fs::exists(generated)) {
    for (const fs::path& file : ListFiles(generated))
      files[file.lexically_relative(generated).generic_string()] = ReadFile(file);
  }
  // Comes last, so that the rows cover everything gathered above.
  files[kManifest] = Manifest(name, files);
  return files;
}

// Folders are listed too: their times change when a file is added or removed.
void WriteStampAndDependencies(const Options& options) {
  // The rule is in make's syntax, where an unescaped space would split one path into two.
  const auto escaped = [](const fs::path& path) {
    std::string text;
    for (const char c : fs::absolute(path).string()) text += c == ' ' ? "\\ " : std::string(1, c);
    return text;
  };
  std::string rule = fmt::format("{}: {}", escaped(options.stamp), escaped(options.source));
  for (const auto& entry : fs::recursive_directory_iterator(options.source)) rule += " \\\n " + escaped(entry.path());
  // The rule goes out before the stamp, so a new stamp has its list of sources beside it.
  WriteFile(options.stamp.string() + ".d", rule + "\n");
  WriteFile(options.stamp, "");
}

// Everything is baked in memory before the output is touched, so a fault in a source leaves the
// previous bake as it was. The stamp follows the mirroring, and a failed bake therefore does not
// look finished to the build.
void Bake(const Options& options) {
  // The output is made to match exactly, so a mistyped folder would lose its files.
  if (!ListFiles(options.output).empty() && !fs::exists(options.output / kManifest)) {
    throw SourceError(options.output.string(), "holds files that are not baked assets; choose an empty folder");
  }
  Oven oven(options.cache);
  BakedFiles files = BakeFolder(options.source, "main", options.source, oven);
  // A set, since a bundle may have a folder in the sources, in the generated files or in both, and
  // is baked once either way.
  std::set<std::string> bundles;
  for (const fs::path& root : {options.source, options.generated}) {
    if (root.empty() || !fs::exists(root / "bundles")) continue;
    for (const auto& bundle : fs::directory_iterator(root / "bundles")) {
      if (bundle.is_directory()) bundles.insert(bundle.path().filename());
    }
  }
  for (const std::string& name : bundles) {
    const fs::path generated = options.generated.empty() ? fs::path() : options.generated / "bundles" / name;
    // Each bundle brings its own manifest, stored as "bundles/NAME/manifest.json". The main
    // manifest was made before this loop and does not list the bundles' files.
    for (auto& [path, content] : BakeFolder(options.source / "bundles" / name, name, options.source, oven, generated)) {
      files[fmt::format("bundles/{}/{}", name, path)] = std::move(content);
    }
  }
  // An interrupted first bake must leave a folder that the next one recognises.
  if (!fs::exists(options.output / kManifest)) WriteFile(options.output / kManifest, "");
  const int written = MirrorInto(options.output, files);
  if (!options.stamp.empty()) WriteStampAndDependencies(options);
  fmt::print("{} assets: {} rendered, {} written\n", files.size(), oven.MadeCount(), written);
}

// Here the output is a single PNG file, not a folder, and neither the cache nor the stamp is used.
void WriteContactSheet(const Options& options) {
  auto drawings = ReadDrawings(options.source / "art", Palette(options.source / "art/palette.json"));
  std::erase_if(drawings, [&](const Drawing& drawing) {
    return drawing.file.string().find(options.sheetOf) == std::string::npos;
  });
  WriteFile(options.output, ContactSheet(drawings));
}

}  // namespace

}  // namespace zembrel::bake

int main(int argc, char** argv) {
  using namespace zembrel::bake;
  Options options;
  // Set before parsing, so that --cache can replace it.
  options.cache = DefaultCacheFolder();
  CLI::App app("Bakes Zembrel's art, sounds, texts and bundles.", "zembrel-bake");
  app.add_option("output", options.output, "The folder to fill, or the PNG file of --sheet")->required();
  app.add_option("--source", options.source, "The folder of sources (default: assets)")->check(CLI::ExistingDirectory);
  app.add_option("--cache", options.cache, "Where rendered files are kept (default: ~/.cache/zembrel/bake)");
  app.add_option("--generated", options.generated,
                 "A folder of made sources, laid out as --source, copied as they are");
  app.add_option("--stamp", options.stamp, "A file to touch when done; FILE.d lists the sources for the build");
  const auto* sheet = app.add_option("--sheet", options.sheetOf, "Only show the SVG files whose path holds this text");
  // On --help or a bad argument this macro returns from main with CLI11's own exit code.
  CLI11_PARSE(app, argc, argv);
  try {
    if (sheet->empty()) {
      Bake(options);
    } else {
      WriteContactSheet(options);
    }
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
