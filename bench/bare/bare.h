#pragma once

#include <vector>

// Bare programs: the work of one of the game's hot paths done straight on its libraries, with nothing of the engine
// around it, in a process of its own. The benchmarks run them beside the game's own figures and report the ratio.
namespace zembrel::bare {

// What a frame of the game handed the graphics driver.
struct GlCounts {
  double triangles = 0;   // of meshes, as sent to the driver
  int meshes = 0;         // draw calls of meshes
  int flushEvery = 0;     // triangles between two flushes; 0 for none before the end of the frame
  int quads = 0;          // textured, blended quads over the meshes
  double quadPixels = 0;  // the pixels that they cover, summed
};

// Milliseconds of each frame, to the end of its drawing, after a few frames to warm up.
std::vector<double> GlPileFrames(const GlCounts& counts, int frames);

// The share of a core that the whole process takes while it draws the same frame in a real window of `width` by
// `height` pixels and presents it 60 times a second, for `seconds`: the yardstick of the game playing in its window.
double GlWindowProcessorShare(const GlCounts& counts, int width, int height, double seconds);

struct BulletPileTimes {
  std::vector<double> stepMs;
  std::vector<double> restSeconds;  // of each pile, from the drop until every item sleeps; 1e9 if none did
  double processorSeconds = 0;      // of the whole process while the piles were stepped
};

// `items` convex items dropped into a bin, `piles` times, each stepped `steps` fixed steps of 0.02 s with `passes`
// solver passes, on one thread.
BulletPileTimes BulletPile(int items, int piles, int steps, int passes);

}  // namespace zembrel::bare
