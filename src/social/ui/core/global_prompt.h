#pragma once

#include <exception>
#include <string>

#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel::social {

// The feedback that all social screens share: one toast, one loading overlay and two dialogs. Texts are given ready to
// show (see `services::Tr`). An empty `parent` means the main panel stack; a stack as the parent shows them over its
// panels in the same way.
//
// Fields: loadingView and msgView (templates; the toast scales the parent of its label), kickOutOkBtnKey.
class BaseGlobalPrompt {
 public:
  static constexpr float kToastSeconds = 1.5f;

  static void Describe(Fields<BaseGlobalPrompt>& f);
  virtual ~BaseGlobalPrompt() = default;

  // Takes the place of a toast that is still showing.
  void ShowMsg(const std::string& msg, float delay = kToastSeconds, Ref<Object> parent = {});
  void ShowExceptionMsg(const std::exception_ptr& error, Ref<Object> parent = {});

  // The overlay takes all input. It keeps no count: the first call with false hides it.
  void ShowLoading(bool show) { ShowLoading({}, show); }
  void ShowLoading(Ref<Object> parent, bool show);

  // True for OK. The first dialog has no other way out.
  Task<bool> ShowOkPanelAsync(std::string title, std::string content, std::string okBtnTextKey = {});
  Task<bool> ShowOkCancelPanelAsync(std::string title, std::string content);

  // Takes the overlay and the toast down for good: they stand on the main stack, which outlives the prompt's owner.
  void DestroyViews();

 protected:
  virtual Ref<Object> CreateLoadingView();
  virtual Ref<Object> CreateMsgView();
  virtual Tween PlayMsgViewTween(const Ref<Object>& box, float delay);
  virtual std::string GetExceptionMsg(const std::exception_ptr& error) = 0;

 private:
  std::string loadingViewTemplate = "LoadingOverlay";
  std::string msgViewTemplate = "PromptToast";
  std::string kickOutOkBtnKey = "ok";

  // Made on first use, and again after they were destroyed with a parent.
  Ref<Object> loadingView;
  Ref<Object> msgView;
  Tween msgTween;
};

// Logs an error, and shows the player one of two fixed texts: the error's own message is never shown.
//
// Fields: defaultExceptionMsg, wrongPasswordMsg (text keys).
class GlobalPrompt final : public BaseGlobalPrompt {
 public:
  static void Describe(Fields<GlobalPrompt>& f);

 private:
  std::string GetExceptionMsg(const std::exception_ptr& error) override;

  std::string defaultExceptionMsg = "accountError";
  std::string wrongPasswordMsg = "accountDialogRefused";
};

}  // namespace zembrel::social
