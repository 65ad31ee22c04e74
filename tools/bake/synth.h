#pragma once

#include "score.h"

namespace zembrel::bake {

// Plays a score and answers it as a 16-bit, 44.1 kHz WAV file at the shared loudness.
std::string RenderWav(const Score& score);

}  // namespace zembrel::bake
