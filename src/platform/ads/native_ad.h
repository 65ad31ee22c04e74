#pragma once

#include <string>

#include "engine/core/math.h"

namespace zembrel::platform {

// An ad that the platform draws over an area of the game's screen.
class INativeAd {
 public:
  virtual ~INativeAd() = default;

  virtual void Init(const std::string& adKey, bool isManual) = 0;
  // In screen pixels; x and y are the top left corner, from the top left of the screen.
  virtual void Show(int x, int y, int width, int height) = 0;
  virtual void Close() = 0;
  virtual void Destroy() = 0;
  virtual void Load() = 0;
  virtual bool IsReady() const = 0;
  virtual void SetNativeTitleColor(Color color) = 0;
  virtual void SetNativeContentColor(Color color) = 0;
};

}  // namespace zembrel::platform
