#pragma once

#include "services/feedback.h"

namespace zembrel::social {

// Adds the signed-in player's id and record to a report.
class UserDataSectionProvider : public services::ISectionProvider {
 public:
  Task<std::string> AppendAsync(std::string report) override;
};

// The report panel with the social layer's overlay and toasts. Field: successMsgKey.
class FeedbackPanel : public services::ReportPanel {
 public:
  static void Describe(Fields<FeedbackPanel>& f);

 private:
  void ShowLoading(bool show) override;
  void ShowSuccessMsg() override;
  void ShowFailure(const std::exception_ptr& error) override;

  std::string successMsgKey = "feedbackSaved";
};

}  // namespace zembrel::social
