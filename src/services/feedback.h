#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/dialog_panel.h"

namespace zembrel {
class InputField;
class Text;
}  // namespace zembrel

namespace zembrel::services {

// A fenced Markdown block.
void AppendMDCodeBlock(std::string& text, std::string_view code, std::string_view lang = "");

// Something that a report carries besides the player's words.
class ISectionProvider {
 public:
  virtual ~ISectionProvider() = default;
  // Answers the report with this section added.
  virtual Task<std::string> AppendAsync(std::string report) = 0;
};

// Takes a player's report and writes it, with its sections, to "Feedback/<time>.md" in the data folder. After a failure
// it stays open with the text. Fields: input, counter, sendBtn, sections.
class ReportPanel : public ui::DialogPanel {
 public:
  static constexpr int kMaxTextLength = 1000;
  static constexpr float kSendTimeout = 5;

  static void Describe(Fields<ReportPanel>& f);

 protected:
  void OnCreate() override;

  virtual void ShowLoading(bool show) = 0;
  virtual void ShowSuccessMsg() = 0;
  virtual void ShowFailure(const std::exception_ptr& error) = 0;

 private:
  void OnTextChanged();
  Task<> OnSend();
  Task<> Write(std::string report);

  Ref<InputField> input;
  Ref<Text> counter;
  Ref<Button> sendBtn;
  std::vector<std::shared_ptr<ISectionProvider>> sections;
};

}  // namespace zembrel::services
