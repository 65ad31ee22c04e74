/*
 * Sets the game's frame times against those of zembrel-bare, a separate program told to draw the
 * same amounts. A tally sums what the game's draw lists hold, frame by frame, and averages it into
 * counts for one frame. Each round passes such counts to the bare program, waits for its frame
 * times and keeps them beside the game's. The report then pairs the rounds by index and turns them
 * into ratios, so both lists must stay equally long.
 */
#include "against_bare.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/core/install.h"
#include "percentile.h"

namespace zembrel {
namespace {

// The bare scene is drawn at the size of the benchmarks' window.
constexpr float kPixelsPerUnit = 540.0f / kScreenWidth;

// On the screen, in its units: the corner itself in a pass without a matrix, else where the matrix puts it.
Vec2 OnScreen(const DrawList::Vertex& corner, const DrawList::Pass& pass) {
  if (!pass.worldToClip) return Vec2(corner.position);
  const Vec4 clip = *pass.worldToClip * Vec4(corner.position, 1);
  // The division by w gives -1 to 1, which is moved to 0 to 1 and scaled to the screen: 0.5 lands
  // at three quarters of the width. The floor under w keeps a corner at or behind the eye from
  // dividing by zero or flipping sides.
  return (Vec2(clip) / std::max(clip.w, 1e-6f) + 1.0f) * 0.5f * kScreenSize;
}

// The pixels that a quad covers within its clip: its area, cut in the share that the clip cuts its box.
double QuadPixels(const DrawList& list, int quad, const DrawList::Pass& pass, const Rect& clip) {
  std::array<Vec2, 4> corners{};
  // Each quad owns four vertices in a row: quad 3 has 12 to 15.
  for (int i = 0; i < 4; ++i) corners[i] = OnScreen(list.Vertices()[static_cast<size_t>(quad * 4 + i)], pass);
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    const Vec2 a = corners[i];
    const Vec2 b = corners[(i + 1) % 4];
    // The shoelace formula: the sum is twice the area, signed by the winding, hence the halving
    // and the absolute value below. A box of 2 by 3 sums to 12 and yields 6.
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  Vec2 low = corners[0];
  Vec2 high = corners[0];
  for (const Vec2& corner : corners) {
    low = glm::min(low, corner);
    high = glm::max(high, corner);
  }
  const Rect box = Rect::FromCorners(low, high);
  // An empty box would make the share below a division by zero.
  if (box.IsEmpty()) return 0;
  const Rect shown = box.Intersection(clip);
  if (shown.IsEmpty()) return 0;
  // Exact for upright boxes, an estimate for turned ones: a diamond of area 50 in a box of 100, a
  // quarter of which is shown, counts as 12.5.
  const double share = static_cast<double>(shown.Width() * shown.Height()) / (box.Width() * box.Height());
  return std::abs(area) / 2 * share * kPixelsPerUnit * kPixelsPerUnit;
}

}  // namespace

void DrawnTally::Add(const DrawList& list, size_t trianglesSent) {
  // The count of triangles is a running total, so the first and the last value are enough.
  if (frames++ == 0) firstSent = trianglesSent;
  lastSent = trianglesSent;
  for (const DrawList::Meshes& entry : list.MeshLists()) {
    meshes += static_cast<double>(entry.list->opaque.size() + entry.list->transparent.size());
    // An outlined opaque mesh counts twice: three opaque, one of them outlined, and two
    // transparent make 6.
    for (const MeshDraw& draw : entry.list->opaque) meshes += draw.outlineWidth > 0 ? 1 : 0;
  }
  for (const DrawList::Pass& pass : list.Passes()) {
    for (const DrawList::Batch& batch : list.BatchesOf(pass)) {
      for (const DrawList::Run& run : list.Runs().subspan(batch.firstRun, batch.runCount)) {
        quads += run.quadCount;
        for (int quad = run.firstQuad; quad < run.firstQuad + run.quadCount; ++quad) {
          // Overlapping quads each add their full share, so the sum counts a pixel as often as it
          // is covered.
          quadPixels += QuadPixels(list, quad, pass, batch.clip);
        }
      }
    }
  }
}

DrawnCounts DrawnTally::Counts(int flushEvery) const {
  // The triangles sent with a frame are known once the next is added, so the last frame's are not.
  const double sentFrames = std::max(frames - 1, 1);
  // The floor of 1, here and above, keeps a tally of no frames from dividing by zero.
  const double perFrame = std::max(frames, 1);
  // With totals of 100 at the first frame and 500 at the fifth, four frames sent 400, which makes
  // 100 a frame.
  return {.triangles = std::round(static_cast<double>(lastSent - firstSent) / sentFrames),
          .meshes = static_cast<int>(std::lround(meshes / perFrame)),
          .flushEvery = flushEvery,
          .quads = static_cast<int>(std::lround(quads / perFrame)),
          .quadPixels = std::round(quadPixels / perFrame)};
}

// Each line of the output is a name and its numbers: "frame_ms 1.5 1.7" becomes two values under
// frame_ms. A name that comes again adds to its values.
std::map<std::string, std::vector<double>> RunBare(const std::string& arguments) {
  const std::string command = fmt::format("'{}' {}", (ProgramFolder() / "zembrel-bare").string(), arguments);
  FILE* output = popen(command.c_str(), "r");
  if (!output) throw Error(fmt::format("cannot run {}", command));
  std::string text;
  std::array<char, 4096> buffer{};
  // Read to the end before closing, so that the program never stalls on a full pipe.
  for (size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), output)) > 0;) text.append(buffer.data(), read);
  // The shell starts even when the program is absent, so that case shows up here, as a failed
  // exit, and not at popen.
  if (pclose(output) != 0) throw Error(fmt::format("{} failed; build zembrel-bare with zembrel-bench", command));
  std::map<std::string, std::vector<double>> figures;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    std::vector<double>& values = figures[name];
    for (double value; words >> value;) values.push_back(value);
  }
  return figures;
}

void AgainstBare::Round(std::vector<double> gameFrames, const DrawnCounts& counts) {
  // Only the first round's counts are used, so every bare round draws the same load.
  if (!bareCounts) bareCounts = counts;
  const DrawnCounts& bare = *bareCounts;
  // The bare program is asked for as many frames as the game gave. If it fails, this throws before
  // either list grows, and the rounds stay paired.
  bareRounds.push_back(RunBare(fmt::format("gl {} {} {} {} {} {}", bare.triangles, bare.meshes, bare.flushEvery,
                                           bare.quads, bare.quadPixels, gameFrames.size()))
                           .at("frame_ms"));
  gameRounds.push_back(std::move(gameFrames));
}

void AgainstBare::Report(benchmark::State& state) const {
  std::vector<double> allGame;
  std::vector<double> allBare;
  for (size_t round = 0; round < gameRounds.size(); ++round) {
    allGame.insert(allGame.end(), gameRounds[round].begin(), gameRounds[round].end());
    allBare.insert(allBare.end(), bareRounds[round].begin(), bareRounds[round].end());
  }
  // Past this point at least one round was added, so the bare counts are set.
  if (allGame.empty()) return;
  state.counters[prefix + "bare_triangles"] = bareCounts->triangles;
  state.counters[prefix + "bare_meshes"] = bareCounts->meshes;
  state.counters[prefix + "bare_quads"] = bareCounts->quads;
  state.counters[prefix + "bare_quad_pixels"] = bareCounts->quadPixels;
  for (const int percent : {50, 99}) {
    std::vector<double> ratios;
    for (size_t round = 0; round < gameRounds.size(); ++round) {
      // Taken within a round, so that the two sides compared were measured close together.
      ratios.push_back(Percentile(gameRounds[round], percent) / Percentile(bareRounds[round], percent));
    }
    std::ranges::sort(ratios);
    const std::string p = "p" + std::to_string(percent);
    state.counters[prefix + "bare_" + p + "_ms"] = Percentile(allBare, percent);
    // The median over the rounds: 1.1, 1.3 and 1.2 give 1.2, with 1.1 and 1.3 as the range. An
    // even number of rounds takes the upper of the middle two.
    state.counters[prefix + "x_" + p] = ratios[ratios.size() / 2];
    state.counters[prefix + "x_" + p + "_lo"] = ratios.front();
    state.counters[prefix + "x_" + p + "_hi"] = ratios.back();
  }
}

}  // namespace zembrel
