// Resumes the download of a 1000-byte file from a server whose answers the input writes: their status, the place in the
// file that their bytes come from, how many, in pieces of what size, with what past the file's end, and whether the
// link breaks off after them. The bytes are the file's, so that only a byte out of place can be wrong. A download that
// fails keeps the part it began with as it was, or more of the file, unless its ranged answer disagreed with the part's
// end: then it keeps what the whole-file answer sent, if that answer is taken from the file's start. One that succeeds
// keeps a file of the whole length, and the file itself when no answer lied about where its bytes come from.
//
// Input: how much of the file is there at the start, then for each request the answer's terms.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <random>

#include "boot/utils/file_download.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/web.h"
#include "headless/headless_host.h"
#include "os/temp_folder.h"

namespace {

using namespace zembrel;

constexpr auto kUrl = "http://files.test/city.bin";
constexpr auto kName = "Temp/city.bin";
constexpr std::size_t kSize = 1000;
constexpr int kStatuses[] = {200, 206, 206, 206, 404, 416, 500};

struct Answer {
  bool ranged = false;
  std::size_t asked = 0;
  int status = 0;
  std::string body;
};

void Check(bool holds) {
  if (!holds) std::abort();
}

std::string MakeFile() {
  std::string file(kSize, '\0');
  std::minstd_rand bytes(7);
  for (char& byte : file) byte = static_cast<char>(bytes());
  return file;
}

// Whether a 206 answer's bytes differ from the part where they overlap.
bool Disagrees(const Answer& answer, std::string_view part) {
  if (answer.asked >= part.size()) return false;
  const std::string_view overlap = part.substr(answer.asked, answer.body.size());
  return answer.body.compare(0, overlap.size(), overlap) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const os::TempFolder data;
  static headless::HeadlessHost host({.dataFolder = data.Path(), .seed = 1}, {});
  static const std::string file = MakeFile();
  static FuzzedDataProvider* script = nullptr;
  static bool honest = true;
  static std::vector<Answer> answers;
  static const bool served = [] {
    SetLogLevel(LogLevel::Unhandled);
    Shared<Web>().Serve(kUrl, [](WebRequest request) -> Task<WebResponse> {
      FuzzedDataProvider& terms = *script;
      const int status = terms.PickValueInArray(kStatuses);
      const auto range = request.headers.find("Range");
      const std::size_t asked = range == request.headers.end() ? 0 : std::stoul(range->second.substr(6));
      const std::size_t from = terms.ConsumeBool() ? asked : terms.ConsumeIntegralInRange<std::size_t>(0, kSize);
      if ((status == 200 && from != 0) || (status == 206 && from != asked)) honest = false;
      std::string body = file.substr(from, terms.ConsumeIntegralInRange<std::size_t>(0, kSize));
      // Past the file's end, where no byte of it can be put out of place.
      if (terms.ConsumeBool() && from + body.size() == kSize) {
        body += std::string(terms.ConsumeIntegralInRange<std::size_t>(0, 300), 'z');
      }
      answers.push_back({range != request.headers.end(), asked, status, body});
      const auto piece = terms.ConsumeIntegralInRange<std::size_t>(1, 400);
      const bool breaks = terms.ConsumeBool();
      for (std::size_t at = 0; at < body.size(); at += piece) {
        request.onBody(status, std::string_view(body).substr(at, piece));
      }
      if (breaks) throw Offline("The link broke off");
      co_return WebResponse{.status = status};
    });
    return true;
  }();
  (void)served;

  FuzzedDataProvider terms(bytes, size);
  script = &terms;
  honest = true;
  answers.clear();
  const auto held = terms.ConsumeIntegralInRange<std::size_t>(0, kSize);
  DataFolder& folder = Shared<DataFolder>();
  folder.Write(kName, file.substr(0, held));
  folder.WaitUntilIdle();

  const Task<boot::FileDownload::Transfer> download =
      boot::FileDownload::Continue(kUrl, kName, {}, 0, static_cast<std::int64_t>(kSize));
  Check(host.RunUntil([&] { return download.IsDone(); }));
  const boot::FileDownload::Transfer transfer = download.Result();
  const std::string saved = folder.Read(kName).value_or("");
  const std::string part = file.substr(0, held);
  // A 206 whose bytes are not the part's has the whole file asked; its answer is taken where it is a 200, or a 206 that
  // repeats the part from the start, with a byte at least.
  const bool stale = !answers.empty() && answers[0].status == 206 && Disagrees(answers[0], part);
  const bool givenWay = stale && answers.size() == 2 && !answers[1].ranged && !answers[1].body.empty() &&
                        (answers[1].status == 200 || (answers[1].status == 206 && !Disagrees(answers[1], part)));
  if (transfer.failed && givenWay) {
    Check(saved == answers[1].body.substr(0, kSize));
  } else if (transfer.failed) {
    Check(saved.size() >= held && saved.substr(0, held) == part);
    if (honest) Check(saved == file.substr(0, saved.size()));
  } else {
    Check(saved.size() == kSize && (!honest || saved == file));
  }
  Check(transfer.failed == (saved.size() != kSize));
  Check(transfer.inFile == static_cast<std::int64_t>(saved.size()));
  return 0;
}
