#pragma once

#include "shell/audio/audio_manager.h"
#include "shell/service_locator.h"

namespace zembrel::shell {

// Through the registered audio manager.
inline void PlaySfx(std::string name, float pitch = 1) { GetService<IAudioManager>().PlaySfx(std::move(name), pitch); }

}  // namespace zembrel::shell
