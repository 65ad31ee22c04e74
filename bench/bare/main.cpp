// zembrel-bare gl TRIANGLES MESHES FLUSH_EVERY QUADS QUAD_PIXELS FRAMES
// zembrel-bare gl-window TRIANGLES MESHES FLUSH_EVERY QUADS QUAD_PIXELS WIDTH HEIGHT SECONDS
// zembrel-bare bullet ITEMS PILES STEPS PASSES
// Prints its figures, one line each: a name and its values.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bare.h"

namespace {

// Each value gets four decimals, so 16.66667 ms prints as 16.6667; an empty vector leaves the name
// alone on its line.
void Print(const char* name, const std::vector<double>& values) {
  std::printf("%s", name);
  for (const double value : values) std::printf(" %.4f", value);
  std::printf("\n");
}

int Usage() {
  std::fprintf(stderr,
               "usage: zembrel-bare gl TRIANGLES MESHES FLUSH_EVERY QUADS QUAD_PIXELS FRAMES\n"
               "       zembrel-bare gl-window TRIANGLES MESHES FLUSH_EVERY QUADS QUAD_PIXELS WIDTH HEIGHT SECONDS\n"
               "       zembrel-bare bullet ITEMS PILES STEPS PASSES\n");
  // Status 2 tells a calling script that the arguments matched no mode, where a finished run gives
  // 0.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zembrel::bare;
  const std::string_view mode = argc > 1 ? argv[1] : "";
  // Reads argv[i] without checking i, so a mode must match argc first: 10 for gl-window means that
  // arguments 2 to 9 exist. Text that is no number gives 0.
  const auto number = [&](int i) { return std::atof(argv[i]); };
  // A function and not a ready value, so that arguments 2 to 6 are read only after argc has been
  // matched; computed here, a call without arguments would hand atof a null pointer.
  const auto counts = [&] {
    return GlCounts{.triangles = number(2),
                    .meshes = static_cast<int>(number(3)),
                    .flushEvery = static_cast<int>(number(4)),
                    .quads = static_cast<int>(number(5)),
                    .quadPixels = number(6)};
  };
  if (mode == "gl-window" && argc == 10) {
    const double share =
        GlWindowProcessorShare(counts(), static_cast<int>(number(7)), static_cast<int>(number(8)), number(9));
    // The share is a fraction: 0.034 prints as 3.4000.
    Print("cpu%", {100 * share});
    return 0;
  }
  if (mode == "gl" && argc == 8) {
    Print("frame_ms", GlPileFrames(counts(), static_cast<int>(number(7))));
    return 0;
  }
  if (mode == "bullet" && argc == 6) {
    const BulletPileTimes times = BulletPile(static_cast<int>(number(2)), static_cast<int>(number(3)),
                                             static_cast<int>(number(4)), static_cast<int>(number(5)));
    Print("step_ms", times.stepMs);
    Print("rest_s", times.restSeconds);
    Print("processor_s", {times.processorSeconds});
    return 0;
  }
  return Usage();
}
