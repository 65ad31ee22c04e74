/*
 * Adds the player's data to a feedback report and shows the report's progress and outcome through
 * the social layer's prompt. The section provider passes the report text through, so with nobody
 * signed in it comes back unchanged.
 */
#include "social/ui/demo/feedback_panel.h"

#include <nlohmann/json.hpp>

#include "services/file_log_handler.h"
#include "services/localization/localization.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::social {

ZEMBREL_CLASS(services::ISectionProvider, UserDataSectionProvider);

Task<std::string> UserDataSectionProvider::AppendAsync(std::string report) {
  constexpr int kIndent = 2;
  if (User::Id().empty()) co_return report;
  report += "BackendUserId: " + User::Id() + "\n";
  const Snapshot record = co_await GetValueAsync(User::GetRecordReference());
  if (record.Exists()) {
    // Parsed and dumped again only to indent it by two spaces; ordered_json keeps the fields in
    // the order of the record's own text.
    services::AppendMDCodeBlock(report, nlohmann::ordered_json::parse(record.GetValue().ToJson()).dump(kIndent),
                                "json");
    report += "\n";
  }
  co_return report;
}

ZEMBREL_COMPONENT(FeedbackPanel);

void FeedbackPanel::Describe(Fields<FeedbackPanel>& f) {
  f.Base<ReportPanel>().Add(FIELD(successMsgKey), LocalizationKeyAttribute{});
}

void FeedbackPanel::ShowLoading(bool show) {
  Prompt().ShowLoading(show);
  // Flushed as the loading display appears, so that log lines still in a buffer can reach the
  // files before the report is finished.
  if (show) services::FileLogHandler::TryFlushAll();
}

void FeedbackPanel::ShowSuccessMsg() { Prompt().ShowMsg(services::Tr(successMsgKey)); }

void FeedbackPanel::ShowFailure(const std::exception_ptr& error) { Prompt().ShowExceptionMsg(error); }

}  // namespace zembrel::social
