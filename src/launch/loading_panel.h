#pragma once

#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel {
class CanvasGroup;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::launch {

// The first thing on screen: the brand splash, then the loading bar.
class LoadingPanel : public Component {
 public:
  static void Describe(Fields<LoadingPanel>& f);

  // The splash.
  Task<> GameStartLoading();
  void SetProgressBar(float value);
  // Says why start-up is held up, until `ShowMessage("")`. `detail` is for whoever the player turns to.
  void ShowMessage(const std::string& message, const std::string& detail = {});
  // Fades out, and hides its object.
  void Close();

 private:
  void OnEnable() override;
  void OnDisable() override;

  void Init();

  Ref<CanvasGroup> mainGroup;
  Ref<CanvasGroup> brand;
  Ref<Object> loading;
  Ref<Image> progress;
  Ref<Text> progressText;
  Ref<Text> messageText;
  Ref<Text> detailText;
  Tween progressTween;
};

}  // namespace zembrel::launch
