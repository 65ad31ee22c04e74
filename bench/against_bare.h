#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/draw_list.h"

namespace zembrel {

// How much a frame of the game hands the graphics driver: what a bare program must draw to do the same work.
struct DrawnCounts {
  double triangles = 0;   // of meshes, as sent to the driver
  int meshes = 0;         // draw calls of meshes
  int flushEvery = 0;     // triangles between two flushes; 0 for none before the end of the frame
  int quads = 0;          // textured, blended quads over the meshes
  double quadPixels = 0;  // the pixels that they cover, summed
};

// Runs the bare program beside this one (`zembrel-bare`, built with it) with these arguments, and returns its figures
// by name.
std::map<std::string, std::vector<double>> RunBare(const std::string& arguments);

// What frames of the game handed the graphics driver, on average, so that a bare program can draw as much.
class DrawnTally {
 public:
  // `trianglesSent` is the renderer's count of mesh triangles handed over so far.
  void Add(const DrawList& list, size_t trianglesSent);
  // `flushEvery` is the bare program's, as its command gives it.
  DrawnCounts Counts(int flushEvery) const;

 private:
  int frames = 0;
  size_t firstSent = 0;
  size_t lastSent = 0;
  double meshes = 0;
  double quads = 0;
  double quadPixels = 0;
};

// Rounds of the game's frames, each followed by as many frames of the bare program drawing what they drew (lit
// spheres in as many draws, textured quads over as many pixels; see bench/bare), so that both meet the machine as it
// is in that round.
class AgainstBare {
 public:
  // The counters' names begin with `prefix`.
  explicit AgainstBare(std::string prefix = "") : prefix(std::move(prefix)) {}

  // After a round of the game's frames: as many frames of the bare program, with the counts of the first round.
  void Round(std::vector<double> gameFrames, const DrawnCounts& counts);

  // The percentiles of all the game's frames and of all the bare ones, and of each round's ratio between the two the
  // median, lowest and highest (`x_p50`, `x_p50_lo`, `x_p50_hi`, the same for p99); and the counts of the bare scene.
  void Report(benchmark::State& state) const;

 private:
  std::string prefix;
  std::optional<DrawnCounts> bareCounts;
  std::vector<std::vector<double>> gameRounds;
  std::vector<std::vector<double>> bareRounds;
};

}  // namespace zembrel
