#include "boot/utils/file_download.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include "boot/utils/aot_utils.h"
#include "engine/async/wait.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/file_descriptor.h"
#include "engine/host/web.h"
#include "os/temp_folder.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "realtime/service/websocket.h"
#include "support/engine/engine_test.h"
#include "support/pipe_that_holds_nobody.h"
#include "support/unwritable_folder.h"

namespace zembrel::boot {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

constexpr auto kUrl = "http://files.test/levels.bin";
const std::string kFile(1000, 'x');

// A server of one file that honours ranges, or answers as it is told.
class FileDownloadTest : public test::EngineTest {
 protected:
  FileDownloadTest() {
    Shared<Web>().Serve(kUrl, [this](WebRequest request) { return Answer(std::move(request)); });
  }
  Task<WebResponse> Answer(WebRequest request) {
    if (request.method == WebRequest::Method::Head) {
      co_return WebResponse{.headers = {{"Content-Length", length}}};
    }
    ranges.push_back(request.headers["Range"]);
    const std::size_t from = std::stoul(request.headers["Range"].substr(6));
    if (const std::size_t cut = std::exchange(cutAfter, 0); cut > 0) {
      request.onBody(206, std::string_view(kFile).substr(from, cut));
      throw Offline("The link broke off");
    }
    if (status == 206) co_return WebResponse{.status = 206, .body = kFile.substr(from, kFile.size() - from - lost)};
    co_return WebResponse{.status = status, .body = status == 200 ? kFile : "gone"};
  }
  Task<> Download(bool append) { return FileDownload::Download(kUrl, "Temp/levels.bin", append); }
  static std::string Saved() { return Shared<DataFolder>().Read("Temp/levels.bin").value_or(""); }

  std::string length = std::to_string(kFile.size());  // as the HEAD answer gives it
  int status = 206;
  std::size_t lost = 0;
  std::size_t cutAfter = 0;  // the next GET breaks off after this many bytes
  std::vector<std::string> ranges;
};

TEST_F(FileDownloadTest, AStoppedDownloadGoesOnFromWhereItEnded) {
  cutAfter = 400;
  Await(Download(false));
  EXPECT_TRUE(FileDownload::isDownloadError);
  EXPECT_EQ(Saved(), kFile.substr(0, 400)) << "what came before the link broke is kept";
  Await(Download(true));
  EXPECT_THAT(ranges, ElementsAre("bytes=0-1000", "bytes=336-1000"));
  EXPECT_EQ(Saved(), kFile);
  EXPECT_FALSE(FileDownload::isDownloadError);
  Await(Download(true));
  EXPECT_EQ(ranges.size(), 2) << "a whole file asks for nothing more";
  Await(Download(false));
  EXPECT_THAT(ranges, ElementsAre("bytes=0-1000", "bytes=336-1000", "bytes=0-1000"))
      << "without append it starts afresh";
  TakeLog(LogLevel::Warning);
}

TEST_F(FileDownloadTest, TheAnswerDecidesWhatIsKept) {
  struct Case {
    int status;
    std::size_t lost;
    std::size_t kept;
    bool error;
  };
  for (const Case& c :
       {Case{200, 0, 1000, false}, Case{206, 300, 700, true}, Case{404, 0, 400, true}, Case{500, 0, 400, true}}) {
    Await(Shared<DataFolder>().WriteAsync("Temp/levels.bin", std::string(400, 'x')));
    status = c.status;
    lost = c.lost;
    Await(Download(true));
    EXPECT_EQ(Saved().size(), c.kept) << c.status;
    EXPECT_EQ(FileDownload::isDownloadError, c.error) << c.status;
  }
  TakeLog(LogLevel::Warning);
}

// A length that is not a number, whole, is no length: nothing is asked for, rather than a start of the file taken for
// all of it.
TEST_F(FileDownloadTest, ALengthThatIsNotANumberFailsTheDownload) {
  for (const char* given : {"12abc", "1e3", "0x10", "-5", ""}) {
    length = given;
    EXPECT_THROW(Await(Download(false)), InvalidArgument) << given;
    EXPECT_TRUE(ranges.empty()) << given;
    EXPECT_EQ(Saved(), "") << given;
  }
}

TEST_F(FileDownloadTest, PathsStayInTheDataFolder) {
  EXPECT_THROW(Await(FileDownload::Download(kUrl, "../outside.bin", false)), InvalidArgument);
  EXPECT_TRUE(ranges.empty());
  FileDownload::CreateFileIfNone("Temp/a", "one.txt");
  FileDownload::CreateFileIfNone("Temp/a/b", "two.meta");
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_THAT(FileDownload::GetFilePathsUnder("Temp/a", 0, ".meta"), ElementsAre(EndsWith("Temp/a/one.txt")));
  EXPECT_THAT(FileDownload::GetFilePathsUnder("Temp/a", 1, ".meta"), ElementsAre(EndsWith("Temp/a/b/two.meta")));
  EXPECT_EQ(FileDownload::GetFilePathsUnder("Temp/a", 2, ".meta").size(), 2);
  FileDownload::TryDeleteFile("Temp/a", "");
  FileDownload::TryDeleteFile("Temp", "a");
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_TRUE(Shared<DataFolder>().Exists("Temp/a/one.txt")) << "a folder is never deleted as a file";
  FileDownload::TryDeleteFile("Temp/a", "one.txt");
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_FALSE(Shared<DataFolder>().Exists("Temp/a/one.txt"));
}

// What stands in the file's place and is neither a file nor a folder (a pipe, which would hold the folder's writer for
// good, a link, which would take the bytes wherever it leads) is set aside, and the file comes in its place.
TEST_F(FileDownloadTest, WhatIsNoFileInTheFilesPlaceIsSetAside) {
  const os::TempFolder elsewhere;
  const std::filesystem::path outside = elsewhere.Path() / "player.txt";
  std::ofstream(outside) << "the player's own";
  const std::filesystem::path place = Shared<DataFolder>().PathOf("Temp/levels.bin");
  Await(Shared<DataFolder>().WriteAsync("record.txt", "the record"));
  std::optional<test::PipeThatHoldsNobody> pipe;
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  for (const Case& c :
       {Case{"a pipe", [&] { ASSERT_TRUE(pipe.emplace(place).Made()); }},
        Case{"a link into the folder",
             [&] { std::filesystem::create_symlink(Shared<DataFolder>().PathOf("record.txt"), place); }},
        Case{"a link out of the folder", [&] { std::filesystem::create_symlink(outside, place); }},
        Case{"a link that leads nowhere",
             [&] { std::filesystem::create_symlink(elsewhere.Path() / "none.txt", place); }}}) {
    for (const bool append : {true, false}) {
      std::filesystem::create_directories(place.parent_path());
      c.make();
      Await(Download(append));
      EXPECT_FALSE(FileDownload::isDownloadError) << c.name;
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(place))) << c.name;
      EXPECT_EQ(Saved(), kFile) << c.name;
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(place.string() + ".bad"))) << c.name;
      EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("levels.bin.bad"))) << c.name;
      pipe.reset();
      std::filesystem::remove_all(place.parent_path());
    }
  }
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's own");
  EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() / "none.txt"));
  EXPECT_EQ(Shared<DataFolder>().Read("record.txt"), "the record");
}

TEST_F(FileDownloadTest, TheHashWritesEachByteWithoutALeadingZero) {
  Await(Shared<DataFolder>().WriteAsync("Temp/a.txt", "a"));
  // MD5("a") = 0cc175b9c0f1b6a831c399e269772661
  EXPECT_EQ(FileDownload::GetFileHash("Temp/a.txt"), "cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(FileDownload::GetFileHash("Temp/none.txt"), "");
  // The same by the file's information, which a listing of the folder gives as well.
  const std::filesystem::directory_entry file = FileDownload::GetFileInfoFrom("Temp/a.txt");
  EXPECT_TRUE(file.is_regular_file());
  EXPECT_EQ(file.file_size(), 1u);
  EXPECT_EQ(FileDownload::GetFileHash(file), "cc175b9c0f1b6a831c399e269772661");
  EXPECT_FALSE(FileDownload::GetFileInfoFrom("Temp/none.txt").exists());
  EXPECT_EQ(FileDownload::GetFileHash(FileDownload::GetFileInfoFrom("Temp/none.txt")), "");
  EXPECT_THROW(FileDownload::GetFileInfoFrom("../outside.txt"), InvalidArgument);
  EXPECT_THROW(FileDownload::GetFileHash(std::filesystem::directory_entry(DataPath().parent_path() / "x.txt")),
               InvalidArgument);
  // The information of a link is that of the file it leads to, which must lie in the folder too.
  const os::TempFolder elsewhere;
  std::ofstream(elsewhere.Path() / "a.txt") << "the player's own";
  std::filesystem::create_symlink(elsewhere.Path() / "a.txt", DataPath() / "Temp/out.txt");
  std::filesystem::create_symlink(DataPath() / "Temp/a.txt", DataPath() / "Temp/in.txt");
  EXPECT_EQ(FileDownload::GetFileHash(FileDownload::GetFileInfoFrom("Temp/in.txt")), "cc175b9c0f1b6a831c399e269772661");
  EXPECT_THROW(FileDownload::GetFileHash(FileDownload::GetFileInfoFrom("Temp/out.txt")), InvalidArgument);
  EXPECT_THAT(TakeLog(LogLevel::Error), Contains(HasSubstr("outside the data folder")));
}

// Bytes that this process has handed to the system to write, its writing thread's included.
std::int64_t BytesWritten() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    if (line.starts_with("wchar: ")) return std::stoll(line.substr(7));
  }
  return 0;
}

// A large file in pieces of 64 KiB, one a frame, from where the range starts; an endless server goes on past its end.
class StreamedDownloadTest : public test::EngineTest {
 protected:
  static constexpr auto kUrl = "http://files.test/music.bin";
  static constexpr std::size_t kPiece = 64 * 1024;
  static constexpr std::size_t kMaxPieces = 1000;

  StreamedDownloadTest() : file(4 << 20, '\0') {
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7);
    Shared<Web>().Serve(kUrl, [this](WebRequest request) { return Answer(std::move(request)); });
  }
  Task<WebResponse> Answer(WebRequest request) {
    if (request.method == WebRequest::Method::Head) {
      ++heads;
      co_return WebResponse{.headers = {{"Content-Length", std::to_string(announced)}}};
    }
    ranges.push_back(request.headers["Range"]);
    std::size_t at = std::stoul(request.headers["Range"].substr(6));
    for (std::size_t piece = 0; piece < kMaxPieces && (endless || at < file.size()); ++piece) {
      const std::string bytes =
          at < file.size() ? file.substr(at, kPiece) : std::string(kPiece, 'z');  // what no manifest lists
      at += bytes.size();
      ++sent;
      request.onBody(206, bytes);
      co_await NextFrame();
    }
    co_return WebResponse{.status = 206};
  }
  static std::string Saved() { return Shared<DataFolder>().Read("Temp/music.bin").value_or(""); }

  std::string file;
  std::size_t announced = file.size();
  bool endless = false;
  int heads = 0;
  std::size_t sent = 0;
  std::vector<std::string> ranges;
};

TEST_F(StreamedDownloadTest, WhatComesIsWrittenOnceAsItComes) {
  const std::int64_t before = BytesWritten();
  Await(FileDownload::Download(kUrl, "Temp/music.bin", false));
  EXPECT_FALSE(FileDownload::isDownloadError);
  EXPECT_EQ(Saved(), file);
  EXPECT_LT(BytesWritten() - before, 2 * std::ssize(file)) << "each piece once, not the whole file again and again";
}

TEST_F(StreamedDownloadTest, AKnownSizeCutsTheBodyWhateverTheServerSays) {
  struct Case {
    const char* name;
    std::size_t announced;
    bool endless;
  };
  for (const Case& c : {Case{"an endless body", file.size(), true}, Case{"a larger length", 2 * file.size(), true},
                        Case{"an honest server", file.size(), false}}) {
    announced = c.announced;
    endless = c.endless;
    heads = 0;
    sent = 0;
    ranges.clear();
    Shared<DataFolder>().Remove("Temp/music.bin");
    const FileDownload::Transfer transfer =
        Await(FileDownload::Continue(kUrl, "Temp/music.bin", {}, 0, std::ssize(file)));
    EXPECT_FALSE(transfer.failed) << c.name;
    EXPECT_EQ(transfer.inFile, std::ssize(file)) << c.name;
    EXPECT_EQ(Saved(), file) << c.name;
    EXPECT_EQ(heads, 0) << c.name << ": the known size is not asked for";
    EXPECT_THAT(ranges, ElementsAre(fmt::format("bytes=0-{}", file.size()))) << c.name;
    EXPECT_LE(sent, file.size() / kPiece + 1) << c.name << ": the server is stopped at its next piece";
  }
}

// A disk that takes no more stops the download at once, rather than after the whole body has come for nothing.
TEST_F(StreamedDownloadTest, AWriteThatFailsStopsTheDownload) {
  std::filesystem::create_directories(Shared<DataFolder>().PathOf("Temp/music.bin"));
  const FileDownload::Transfer transfer =
      Await(FileDownload::Continue(kUrl, "Temp/music.bin", {}, 0, std::ssize(file)));
  EXPECT_TRUE(transfer.failed);
  EXPECT_LE(sent, 3) << "of " << file.size() / kPiece << " pieces";
  TakeLog(LogLevel::Warning);
}

// A server that answers ranged requests of a 1000-byte file as each case has it. The file's bytes do not repeat, so
// that a byte put in the wrong place shows.
class HostileDownloadTest : public test::EngineTest {
 protected:
  static constexpr auto kUrl = "http://files.test/city.bin";
  static constexpr std::int64_t kSize = 1000;

  struct Answer {
    int status = 206;
    std::string body;
  };
  // Given where the range asked starts, or nothing when no range is asked.
  using Server = std::function<Answer(std::optional<std::size_t> from)>;

  HostileDownloadTest() : file(kSize, '\0') {
    std::minstd_rand bytes(7);
    for (char& byte : file) byte = static_cast<char>(bytes());
    Shared<Web>().Serve(kUrl, [this](WebRequest request) { return Respond(this, std::move(request)); });
  }
  // A coroutine of its own, whose frame holds the test as a parameter rather than a lambda's capture.
  static Task<WebResponse> Respond(HostileDownloadTest* test, WebRequest request) {
    const auto range = request.headers.find("Range");
    const std::optional<std::size_t> from =
        range == request.headers.end() ? std::nullopt : std::optional(std::stoul(range->second.substr(6)));
    Answer answer = test->server(from);
    test->asked.push_back(range == request.headers.end() ? "whole" : range->second);
    for (std::size_t at = 0; at < answer.body.size() && at < test->link; at += 100) {
      request.onBody(answer.status,
                     std::string_view(answer.body).substr(at, std::min<std::size_t>(100, test->link - at)));
    }
    if (answer.body.size() > test->link) throw Offline("The link broke off");
    co_return WebResponse{.status = answer.status};
  }
  static std::string Saved() { return Shared<DataFolder>().Read("Temp/city.bin").value_or(""); }

  std::string file;
  Server server;
  std::size_t link = std::numeric_limits<std::size_t>::max();  // of an answer's bytes, those before the link breaks
  std::vector<std::string> asked;
};

TEST_F(HostileDownloadTest, WhatIsKeptIsAPrefixOfTheFileAndNoShorterThanBefore) {
  const auto from = [](std::optional<std::size_t> at) { return at.value_or(0); };
  std::string changed = file;
  changed[380] = static_cast<char>(~changed[380]);  // within what is asked again
  struct Case {
    const char* name;
    std::size_t held;
    Server server;
    const std::string& serverFile;
    bool whole;
  };
  const Case cases[] = {
      {"an honest range", 400, [&](auto at) { return Answer{206, file.substr(from(at))}; }, file, true},
      {"a partial shorter than what is asked again", 10, [&](auto at) { return Answer{206, file.substr(from(at))}; },
       file, true},
      {"the whole file as a range", 400, [&](auto) { return Answer{206, file}; }, file, true},
      {"a range further on, then the whole file", 400,
       [&](auto at) { return at ? Answer{206, file.substr(*at + 100)} : Answer{200, file}; }, file, true},
      {"bytes of another place to every question", 400, [&](auto) { return Answer{206, file.substr(100)}; }, file,
       false},
      {"the whole file, as a server that ignores ranges", 400, [&](auto) { return Answer{200, file}; }, file, true},
      {"a whole file cut short before the part", 400, [&](auto) { return Answer{200, file.substr(0, 300)}; }, file,
       false},
      {"a range cut short", 400, [&](auto at) { return Answer{206, file.substr(from(at), 200)}; }, file, false},
      {"a body longer than the file", 400,
       [&](auto at) { return Answer{206, file.substr(from(at)) + std::string(500, 'z')}; }, file, true},
      {"a server error", 400, [&](auto) { return Answer{500, "gone"}; }, file, false},
      {"a file changed since the part came", 400,
       [&](auto at) { return at ? Answer{206, changed.substr(*at)} : Answer{200, changed}; }, changed, true},
      {"a changed file from a server that ignores ranges", 400, [&](auto) { return Answer{200, changed}; }, changed,
       true},
      {"a changed file that breaks off, which the stale part gives way to", 400,
       [&](auto at) { return at ? Answer{206, changed.substr(*at)} : Answer{200, changed.substr(0, 700)}; }, changed,
       false},
      {"a whole file from another place, cut short", 400, [&](auto) { return Answer{200, file.substr(255, 300)}; },
       file, false},
  };
  for (const Case& c : cases) {
    Await(Shared<DataFolder>().WriteAsync("Temp/city.bin", file.substr(0, c.held)));
    server = c.server;
    const FileDownload::Transfer transfer = Await(FileDownload::Continue(kUrl, "Temp/city.bin", {}, 0, kSize));
    const std::string saved = Saved();
    const auto wrong = std::ranges::mismatch(saved, c.serverFile).in1 - saved.begin();
    EXPECT_EQ(wrong, std::ssize(saved)) << c.name << ": a byte is out of place";
    EXPECT_EQ(saved.size() == kSize, c.whole) << c.name << ": " << saved.size() << " bytes";
    if (&c.serverFile == &file) EXPECT_GE(saved.size(), c.held) << c.name << ": the good part was lost";
    EXPECT_EQ(transfer.failed, !c.whole) << c.name;
    EXPECT_EQ(transfer.inFile, std::ssize(saved)) << c.name;
  }
  TakeLog(LogLevel::Warning);
}

// As the bundle updates fetch a file, and the player tries again: a failed try leaves the part for the next, and a
// whole file that is not the file is removed. Over a link that carries 300 bytes an answer, each try makes progress.
TEST_F(HostileDownloadTest, TryAfterTryOverALinkThatNeverCarriesTheWholeFileFinishes) {
  server = [&](auto at) { return at ? Answer{206, file.substr(*at)} : Answer{200, file}; };
  link = 300;
  const auto damaged = [&](std::size_t at) {
    std::string part = file.substr(0, 400);
    part[at] = static_cast<char>(~part[at]);
    return part;
  };
  struct Case {
    const char* name;
    std::string part;
    int tries;
  };
  const Case cases[] = {
      {"a part of the file", file.substr(0, 400), 3},
      {"a stale part over a link that never carries the whole file", damaged(390), 4},
      {"a part damaged before what is asked again", damaged(100), 7},
  };
  for (const Case& c : cases) {
    Await(Shared<DataFolder>().WriteAsync("Temp/city.bin", c.part));
    int tries = 0;
    for (bool done = false; !done && tries < 2 * c.tries; ++tries) {
      if (Await(FileDownload::Continue(kUrl, "Temp/city.bin", {}, 0, kSize)).failed) continue;
      done = Saved() == file;
      if (!done) Shared<DataFolder>().Remove("Temp/city.bin");
    }
    EXPECT_TRUE(Saved() == file) << c.name << ": " << Saved().size() << " bytes, after " << tries << " tries";
    EXPECT_EQ(tries, c.tries) << c.name;
  }
  TakeLog(LogLevel::Warning);
}

// A game stopped while a changed file was gathered beside its part leaves that gathering behind. The next download of
// the file starts without it, whatever stands there, and leaves nothing beside the file.
TEST_F(HostileDownloadTest, WhatAStoppedGameGatheredBesideThePartGoes) {
  std::string changed = file;
  changed[380] = static_cast<char>(~changed[380]);
  const std::filesystem::path beside = Shared<DataFolder>().PathOf("Temp/city.bin.replacing");
  struct Case {
    const char* name;
    const std::string& serverFile;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"a part the server still has, beside a file cut short", file,
       [&] { std::ofstream(beside, std::ios::binary) << changed.substr(0, 500); }},
      {"a file changed since, beside a folder", changed, [&] { std::filesystem::create_directories(beside / "x"); }},
  };
  for (const Case& c : cases) {
    Await(Shared<DataFolder>().WriteAsync("Temp/city.bin", file.substr(0, 400)));
    std::filesystem::remove_all(beside);
    c.leave();
    server = [&](auto at) { return at ? Answer{206, c.serverFile.substr(*at)} : Answer{200, c.serverFile}; };
    EXPECT_FALSE(Await(FileDownload::Continue(kUrl, "Temp/city.bin", {}, 0, kSize)).failed) << c.name;
    EXPECT_TRUE(Saved() == c.serverFile) << c.name;
    EXPECT_FALSE(std::filesystem::exists(beside)) << c.name;
  }
  TakeLog(LogLevel::Warning);
}

// What stands in the file's place is looked at once the folder's changes already asked for are made: a link whose
// removal waits behind another change is gone by then, and nothing is set aside. What cannot be set aside fails the
// download as the game's own error, which the update gives way to.
TEST_F(HostileDownloadTest, ThePlaceIsJudgedAsTheChangesAskedForLeaveIt) {
  DataFolder& folder = Shared<DataFolder>();
  const os::TempFolder elsewhere;
  std::ofstream(elsewhere.Path() / "big.bin") << std::string(2 * kSize, 'b');
  const std::filesystem::path place = folder.PathOf("Temp/city.bin");
  std::filesystem::create_directories(place.parent_path());
  std::filesystem::create_symlink(elsewhere.Path() / "big.bin", place);
  server = [&](auto at) { return Answer{206, file.substr(at.value_or(0))}; };
  // The folder's writer waits on a pipe that nothing reads until the download has begun, so that the removal is still
  // to be made when the download comes to the file.
  const std::filesystem::path gate = folder.PathOf("Temp/gate");
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  folder.Append("Temp/gate", "x");
  folder.Remove("Temp/city.bin");
  std::thread opening([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const FileDescriptor reader(open(gate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    pollfd written{.fd = reader.Get(), .events = POLLIN};
    char byte = 0;
    while (poll(&written, 1, 5000) > 0 && read(reader.Get(), &byte, 1) > 0) {
    }
  });
  FileDownload::Transfer transfer;
  EXPECT_NO_THROW(transfer = Await(FileDownload::Continue(kUrl, "Temp/city.bin", {}, 0, kSize)));
  opening.join();
  EXPECT_FALSE(transfer.failed);
  EXPECT_TRUE(Saved() == file);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(place.string() + ".bad")));

  folder.WaitUntilIdle();
  std::filesystem::remove(place);
  const test::PipeThatHoldsNobody pipe(place);
  ASSERT_TRUE(pipe.Made());
  const test::UnwritableFolder unwritable(place.parent_path());
  if (!unwritable.Holds()) GTEST_SKIP() << "this folder can be written whatever its rights";
  EXPECT_THAT([&] { Await(FileDownload::Continue(kUrl, "Temp/city.bin", {}, 0, kSize)); },
              testing::ThrowsMessage<Error>(HasSubstr("cannot be set aside")));
  EXPECT_EQ(std::filesystem::status(place).type(), std::filesystem::file_type::fifo);
}

TEST_F(HostileDownloadTest, AFileLongerThanTheLengthIsNotWhole) {
  server = [&](auto) { return Answer{206, ""}; };
  Await(Shared<DataFolder>().WriteAsync("Temp/city.bin", file + "z"));
  EXPECT_TRUE(Await(FileDownload::Continue(kUrl, "Temp/city.bin", {}, 0, kSize)).failed);
  EXPECT_TRUE(asked.empty());
}

// Over HTTP from a port of this machine, whose replies are written out byte for byte, one a connection: lengths that
// lie and answers that are no HTTP reach the download as the network library takes them.
TEST_F(HostileDownloadTest, OverTheNetworkALyingLengthOrNoHttpKeepsOnlyWhatIsTheFile) {
  const test::ScopedEnvironment direct{"no_proxy", "*"};
  const FileDescriptor listener(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t addressSize = sizeof address;
  ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), addressSize), 0);
  getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &addressSize);
  listen(listener.Get(), 4);
  // A connection that never comes ends the server's wait rather than the test.
  const timeval patience{.tv_sec = 5};
  setsockopt(listener.Get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const std::string url = fmt::format("http://127.0.0.1:{}/city.bin", ntohs(address.sin_port));
  const auto reply = [](const std::string& head, const std::string& body) { return head + "\r\n\r\n" + body; };

  struct Case {
    const char* name;
    std::vector<std::string> replies;
    std::size_t kept;
  };
  const std::string rest = file.substr(336);
  const Case cases[] = {
      {"a length longer than the body",
       {reply("HTTP/1.1 206 Partial\r\nContent-Length: 664", rest.substr(0, 300))},
       636},
      {"a body longer than its length", {reply("HTTP/1.1 206 Partial\r\nContent-Length: 664", rest + "zzzz")}, 1000},
      {"the whole file as a range, then the whole file",
       {reply("HTTP/1.1 206 Partial\r\nContent-Length: 1000", file),
        reply("HTTP/1.1 200 OK\r\nContent-Length: 1000", file)},
       1000},
      {"no HTTP", {reply("HELLO", rest)}, 400},
  };
  for (const Case& c : cases) {
    Await(Shared<DataFolder>().WriteAsync("Temp/city.bin", file.substr(0, 400)));
    std::future<int> served = std::async(std::launch::async, [&] {
      int count = 0;
      for (const std::string& answer : c.replies) {
        const FileDescriptor peer(accept(listener.Get(), nullptr, nullptr));
        if (!peer) break;
        std::string request;
        for (char byte = 0; !request.ends_with("\r\n\r\n") && read(peer.Get(), &byte, 1) == 1;) request += byte;
        send(peer.Get(), answer.data(), answer.size(), MSG_NOSIGNAL);
        ++count;
      }
      return count;
    });
    const FileDownload::Transfer transfer = Await(FileDownload::Continue(url, "Temp/city.bin", {}, 0, kSize));
    EXPECT_EQ(served.get(), std::ssize(c.replies)) << c.name;
    EXPECT_EQ(Saved(), file.substr(0, c.kept)) << c.name;
    EXPECT_EQ(transfer.failed, c.kept < file.size()) << c.name;
  }
  TakeLog(LogLevel::Warning);
}

// The content folder of the game's own service, and of a hosted one on a port of this machine.
class ServedDownloadTest : public test::EngineTest {
 protected:
  ServedDownloadTest() {
    std::filesystem::create_directories(content.Path() / "game");
    std::ofstream(content.Path() / "game/levels.bin", std::ios::binary) << kFile;
    auto options = platform::Connection::DefaultOptions();
    options.contentDir = content.Path();
    Provide(std::make_shared<platform::Connection>(options));
  }
  std::string HostedUrl() {
    hosted.emplace(realtime::ServiceOptions{.store = ":memory:", .contentDir = content.Path()});
    const std::uint16_t port = sockets.Serve(*hosted, {.contentDir = content.Path()});
    return fmt::format("http://127.0.0.1:{}/Bundles/", port);
  }
  static std::string Saved() { return Shared<DataFolder>().Read("Temp/levels.bin").value_or(""); }

  os::TempFolder content;
  std::optional<realtime::Service> hosted;
  realtime::WebSockets sockets;
};

TEST_F(ServedDownloadTest, TheRealtimeServiceServesDownloadsThatGoOnWhereTheyStopped) {
  for (const std::string& url : {std::string(platform::kEmbeddedContentUrl), HostedUrl()}) {
    Await(Shared<DataFolder>().WriteAsync("Temp/levels.bin", kFile.substr(0, 400)));
    std::vector<std::int64_t> progress;
    Await(FileDownload::Download(url + "game/levels.bin", "Temp/levels.bin", true,
                                 [&](std::int64_t bytes) { progress.push_back(bytes); }));
    EXPECT_EQ(Saved(), kFile) << url;
    EXPECT_FALSE(FileDownload::isDownloadError) << url;
    EXPECT_EQ(progress.back(), 1000) << url;

    Await(FileDownload::Download(url + "game/none.bin", "Temp/none.bin", false));
    EXPECT_TRUE(FileDownload::isDownloadError) << url << " has no such file";
  }
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  Await(
      FileDownload::Download(std::string(platform::kEmbeddedContentUrl) + "game/levels.bin", "Temp/levels.bin", false));
  EXPECT_TRUE(FileDownload::isDownloadError) << "the embedded service's files go as its link does";
  TakeLog(LogLevel::Warning);
}

// The boot's probe asks for the download folder itself, as either server answers it.
TEST_F(ServedDownloadTest, TheProbeFindsTheContentFolderOnlyWhereItIsServed) {
  const std::string hosted = HostedUrl();
  struct Case {
    std::string url;
    bool reachable;
  };
  for (const Case& c : {Case{platform::kEmbeddedContentUrl, true}, Case{hosted, true},
                        Case{hosted.substr(0, hosted.find("/Bundles/")) + "/Elsewhere/", false},
                        Case{"http://127.0.0.1:1/Bundles/", false}}) {
    EXPECT_EQ(Await(CheckConnect(c.url)), c.reachable) << c.url;
  }
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  EXPECT_FALSE(Await(CheckConnect(platform::kEmbeddedContentUrl))) << "the game's own service goes as its link does";
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Stall);
  EXPECT_FALSE(Await(CheckConnect(platform::kEmbeddedContentUrl))) << "nor does it wait for more than three seconds";
}

}  // namespace
}  // namespace zembrel::boot
