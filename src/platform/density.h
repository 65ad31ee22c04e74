#pragma once

namespace zembrel::platform {

// The screen counts as a phone's of 1080 pixels across, whatever the window.
inline constexpr float kScreenDpi = 480;

// Density-independent pixels to screen pixels.
constexpr float Dp2Pixel(float dp, float dpi = kScreenDpi) {
  constexpr float kBaselineDpi = 160;
  return dpi / kBaselineDpi * dp;
}

}  // namespace zembrel::platform
