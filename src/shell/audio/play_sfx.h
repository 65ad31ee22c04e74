#pragma once

#include "engine/core/shared.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::shell {

// Through the registered audio manager.
inline void PlaySfx(std::string name, float pitch = 1) { Provided<IAudioManager>().PlaySfx(std::move(name), pitch); }

}  // namespace zembrel::shell
