#include "realtime/service/ledger.h"

#include <gtest/gtest.h>

namespace zembrel::realtime {
namespace {

// What the ledger answers for ids 1 to 5.
std::vector<std::pair<bool, ErrorCode>> Outcomes(const Ledger& ledger) {
  std::vector<std::pair<bool, ErrorCode>> outcomes;
  for (int64_t id = 1; id <= 5; ++id) outcomes.emplace_back(ledger.WasApplied(id), ledger.RefusalOf(id));
  return outcomes;
}

// Write 3 never reached the store; 2 and 4 were refused.
TEST(LedgerTest, ARefusalKeepsItsCodeAndTheRowStillReadsAsRunsAlone) {
  Ledger ledger("");
  ledger.Record(1, std::nullopt, 1);
  ledger.Record(2, ErrorCode::NotEnough, 1);
  ledger.Record(4, ErrorCode::TooSoon, 1);
  ledger.Record(5, std::nullopt, 1);
  const std::string text = ledger.Text();
  const std::vector<std::pair<bool, ErrorCode>> expected = {
      {true, ErrorCode::PermissionDenied}, {false, ErrorCode::NotEnough},       {false, ErrorCode::PermissionDenied},
      {false, ErrorCode::TooSoon},         {true, ErrorCode::PermissionDenied},
  };
  EXPECT_EQ(Outcomes(ledger), expected);
  EXPECT_EQ(Outcomes(Ledger(text)), expected) << text;

  // A row of runs alone, as one stored before the codes were kept, or as a reader of runs alone takes this one.
  const Ledger runsAlone(text.substr(0, text.find(';')));
  std::vector<std::pair<bool, ErrorCode>> withoutCodes = expected;
  for (auto& outcome : withoutCodes) outcome.second = ErrorCode::PermissionDenied;
  EXPECT_EQ(Outcomes(runsAlone), withoutCodes) << text;
  EXPECT_EQ(runsAlone.Text(), text.substr(0, text.find(" ;")));

  // Once the device has had those answers, the codes go with the runs, and the row is as it was before codes.
  ledger.Record(6, std::nullopt, 6);
  EXPECT_EQ(ledger.Text(), "6");
}

TEST(LedgerTest, ACodeThatNoRefusalHasIsNotReplayed) {
  const std::pair<const char*, ErrorCode> cases[] = {
      {"4 2 2 ; 2 11", ErrorCode::NotEnough},       {"4 2 2 ; 2 99", ErrorCode::PermissionDenied},
      {"4 2 2 ; 2 0", ErrorCode::PermissionDenied}, {"4 2 2 ; 2", ErrorCode::PermissionDenied},
      {"4 2 2 ;", ErrorCode::PermissionDenied},     {"4 2 2 ; x", ErrorCode::PermissionDenied},
  };
  for (const auto& [text, refusal] : cases) {
    const Ledger ledger(text);
    EXPECT_FALSE(ledger.WasApplied(2)) << text;
    EXPECT_TRUE(ledger.WasApplied(3)) << text;
    EXPECT_EQ(ledger.RefusalOf(2), refusal) << text;
  }
  // Of the codes that this build knows, only a refusal's are kept, whether recorded or read: a cancel, say, would
  // silence the answer to a repeated write.
  using enum ErrorCode;
  for (const ErrorCode code : {InvalidArgument, TooSoon, Offline, WriteCanceled, Storage, Protocol}) {
    const ErrorCode kept = code == InvalidArgument || code == TooSoon ? code : PermissionDenied;
    const std::string text = "4 2 2 ; 2 " + std::to_string(static_cast<int>(code));
    EXPECT_EQ(Ledger(text).RefusalOf(2), kept) << text;
    Ledger recorded("");
    recorded.Record(1, code, 1);
    EXPECT_EQ(recorded.RefusalOf(1), kept) << recorded.Text();
    EXPECT_EQ(Ledger(recorded.Text()).RefusalOf(1), kept) << recorded.Text();
  }
}

}  // namespace
}  // namespace zembrel::realtime
