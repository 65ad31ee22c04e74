#include "realtime/service/ledger.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "realtime/support.h"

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

// A request's id is any positive number that its client chooses, up to the largest there is.
TEST(LedgerTest, TheLargestIdIsRecordedAsAnyOther) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  Ledger ledger("");
  ledger.Record(kLargest - 1, ErrorCode::TooSoon, kLargest - 1);
  ledger.Record(kLargest, std::nullopt, kLargest - 1);
  EXPECT_FALSE(ledger.WasApplied(kLargest - 1));
  EXPECT_EQ(ledger.RefusalOf(kLargest - 1), ErrorCode::TooSoon);
  EXPECT_TRUE(ledger.WasApplied(kLargest));
  EXPECT_TRUE(Ledger(ledger.Text()).WasApplied(kLargest)) << ledger.Text();
  // Once the device has had every answer, nothing is left to keep but the last id.
  ledger.Record(kLargest, std::nullopt, kLargest);
  EXPECT_EQ(ledger.Text(), std::to_string(kLargest));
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

// A store that holds nothing, so that what a test measures is what the ledgers keep.
class ForgettingStore final : public Store {
 public:
  std::optional<std::string> Get(std::string_view key) override {
    ++reads[std::string(key)];
    return std::nullopt;
  }
  void Put(std::string_view, std::string_view) override {}
  void Erase(std::string_view) override {}
  std::vector<Row> Scan(std::string_view, std::string_view, size_t, Direction) override { return {}; }
  std::optional<std::string> LastKey(std::string_view, std::string_view) override { return std::nullopt; }

  // How often each row was read.
  std::map<std::string, int> reads;

 private:
  void Begin(Access) override {}
  void Commit() override {}
  void Rollback() noexcept override {}
};

// A device that never says which answers it has had, and whose every other write is refused, leaves a ledger of a
// thousand runs and as many codes. Its connection ends, and another device of the same account does the same, round
// after round: what the rounds keep of them all stays bounded, as it does for devices that answer their writes.
Ledger HostileLedger() {
  Ledger hostile("");
  for (int64_t id = 1; id <= 2048; ++id) {
    hostile.Record(id, id % 2 == 1 ? std::optional(ErrorCode::PermissionDenied) : std::nullopt, 0);
  }
  return hostile;
}

TEST(LedgersTest, RoundsKeepABoundedShareOfDevicesThatNeverSayWhatTheyHaveHeard) {
  const Ledger hostile = HostileLedger();
  // It keeps every run, since the device says it has heard none of the answers.
  ASSERT_TRUE(!hostile.WasApplied(1) && hostile.WasApplied(2) && !hostile.WasApplied(2047));

  ForgettingStore store;
  Ledgers ledgers(store);
  constexpr int kDevices = 600;
  const int64_t heapBefore = HeapBytes();
  for (int device = 0; device < kDevices; ++device) {
    Ledgers::Round round(ledgers, true);
    ledgers.Of("ab12", "device" + std::to_string(device)) = hostile;
    ledgers.Store();
    round.Keep();
  }
  // 2048 map entries of at least 48 bytes each: about 60 MiB for them all, were they all kept.
  constexpr int64_t kMostKept = 24 << 20;
  EXPECT_LT(HeapBytes() - heapBefore, kMostKept);
}

// Such devices, round after round, make the rounds forget only their own ledgers: those of the devices that answer
// their writes, one refused write and all, stay kept and are read from the store once.
TEST(LedgersTest, DevicesThatNeverSayWhatTheyHaveHeardLeaveTheOtherDevicesLedgersKept) {
  const Ledger hostile = HostileLedger();
  ForgettingStore store;
  Ledgers ledgers(store);
  constexpr int kRounds = 400;
  for (int round = 0; round < kRounds; ++round) {
    Ledgers::Round kept(ledgers, true);
    ledgers.Of("ab12", "hostile" + std::to_string(round)) = hostile;
    for (const char* honest : {"phone", "tablet"}) {
      Ledger& ledger = ledgers.Of("cd34", honest);
      ledger.Record(round + 1, round == 0 ? std::optional(ErrorCode::NotEnough) : std::nullopt, round + 1);
    }
    ledgers.Store();
    kept.Keep();
  }
  EXPECT_EQ(store.reads["wcd34/phone"], 1);
  EXPECT_EQ(store.reads["wcd34/tablet"], 1);
  // A hostile device's ledger read again is his own, as the store holds it.
  {
    Ledgers::Round again(ledgers, true);
    EXPECT_FALSE(ledgers.Of("ab12", "hostile0").HasSeen(1));
  }
  EXPECT_EQ(store.reads["wab12/hostile0"], 2);
}

}  // namespace
}  // namespace zembrel::realtime
