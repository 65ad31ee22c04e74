#pragma once

#include "engine/scene/component.h"

namespace zembrel::ui {

// Logs the average frame rate. Field: intervalInSeconds (5).
class DevFrameRateAnalyzer : public Component {
 public:
  static void Describe(Fields<DevFrameRateAnalyzer>& f) { f.Add(FIELD(intervalInSeconds)); }

 private:
  void OnUpdate() override;

  int intervalInSeconds = 5;
  int frameCount = 0;
  float elapsedTime = 0;
};

}  // namespace zembrel::ui
