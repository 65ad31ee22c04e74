/*
 * Counts frames and sums their durations until the interval has passed, then logs frames over the
 * time really elapsed.
 */
#include "ui/dev_frame_rate_analyzer.h"

#include "engine/scene/scene.h"

namespace zembrel::ui {

ZEMBREL_COMPONENT(DevFrameRateAnalyzer);

void DevFrameRateAnalyzer::OnUpdate() {
  ++frameCount;
  elapsedTime += Time::Delta();
  if (elapsedTime < intervalInSeconds) return;
  LogInfo("过去 {} 秒的平均 FPS {}", intervalInSeconds, frameCount / elapsedTime);
  frameCount = 0;
  elapsedTime = 0;
}

}  // namespace zembrel::ui
