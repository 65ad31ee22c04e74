/*
 * Sends web requests to a local server or to handlers served inside the game, and checks what
 * comes back: the body whole or in pieces, the headers, and a distinct error for each way of
 * failing. Each request is a task that the fixture awaits, so its errors surface as exceptions in
 * the test.
 */
#include "engine/host/web.h"

#include "engine/async/wait.h"
#include "support/engine/engine_test.h"
#include "support/local_server.h"

namespace zembrel {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::ThrowsMessage;

class WebTest : public test::EngineTest {
 protected:
  WebResponse Fetch(WebRequest request) { return Await(Shared<Web>().Send(std::move(request))); }

  // Keeps requests to the local server from going through a proxy set on the machine.
  test::ScopedEnvironment direct{"no_proxy", "*"};
  test::LocalServer server{"/where?key=secret"};
};

TEST_F(WebTest, DeliversBodyHeadersAndProgress) {
  auto request = server.AnswerOnce("HTTP/1.1 206 Partial\r\nDATE: today\r\nContent-Length: 5\r\n\r\nhello");
  std::string progress;
  const WebResponse response =
      Fetch({.url = server.url, .headers = {{"Range", "bytes=3-"}}, .onProgress = [&](auto received, auto total) {
               progress = fmt::format("{}/{}", received, total);
             }});
  EXPECT_THAT(request.get(), AllOf(HasSubstr("GET /where?key=secret "), HasSubstr("Range: bytes=3-")));
  EXPECT_EQ(response.status, 206);
  EXPECT_EQ(response.body, "hello");
  // The server sent "DATE", so headers are found whatever their case.
  EXPECT_EQ(response.Header("Date"), "today");
  EXPECT_EQ(progress, "5/5");
}

TEST_F(WebTest, FailuresCanBeToldApartAndKeepTheKeyToThemselves) {
  const auto fetch = [&] { Fetch({.url = server.url}); };
  // An error may name the path, but not the query, which can carry a key.
  const auto discreet = AllOf(HasSubstr("/where"), Not(HasSubstr("secret")));
  EXPECT_THAT(fetch, ThrowsMessage<Offline>(discreet));

  auto answered = server.AnswerOnce("HTTP/1.1 404 No\r\nContent-Length: 0\r\n\r\n");
  EXPECT_THAT(fetch, ThrowsMessage<HttpError>(discreet));
  // Nine bytes are promised and three come, so the transfer counts as broken off despite its
  // status of 200.
  answered = server.AnswerOnce("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\ncut");
  EXPECT_THROW(fetch(), Offline);
  answered = server.AnswerOnce("HTTP/1.1 302 Go\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
  EXPECT_THROW(fetch(), Offline);

  EXPECT_THROW(Fetch({.url = server.url, .timeoutSeconds = 0.05f}), TimedOut);
  EXPECT_THROW(Fetch({.url = "file:///etc/passwd"}), InvalidArgument);
}

TEST_F(WebTest, ABodyTakenPieceByPieceKeepsWhatCameBeforeTheTransferBrokeOff) {
  std::string pieces;
  const auto take = [&](int status, std::string_view piece) { pieces += fmt::format("{}:{} ", status, piece); };
  auto answered = server.AnswerOnce("HTTP/1.1 206 Partial\r\nContent-Length: 9\r\n\r\ncut");
  EXPECT_THROW(Fetch({.url = server.url, .onBody = take}), Offline);
  EXPECT_EQ(pieces, "206:cut ");

  Shared<Web>().Serve("game://", [](WebRequest) { return FromResult(WebResponse{.status = 206, .body = "whole"}); });
  // The pieces went to the callback, so the response's own body stays empty.
  EXPECT_EQ(Fetch({.url = "game://file", .onBody = take}).body, "");
  EXPECT_EQ(pieces, "206:cut 206:whole ") << "an answer made in the game comes the same way";
}

TEST_F(WebTest, ATokenAbortsARequestAndAServedAddressTimesOutOnTheGameClock) {
  server.Listen();
  Shared<Web>().Serve("game://", [](WebRequest) { return FromResult(WebResponse{.body = "near"}); });
  Shared<Web>().Serve("game://slow", [](WebRequest) -> Task<WebResponse> {
    co_await Delay(20);
    co_return {};
  });
  EXPECT_EQ(Fetch({.url = "game://time"}).body, "near");
  EXPECT_THROW(Fetch({.url = "game://slow", .timeoutSeconds = 5}), TimedOut);

  // Neither address answers by itself in time, so only the token can end the wait.
  for (const std::string& url : {server.url, std::string("game://slow")}) {
    const CancellationSource source;
    const Task<WebResponse> response = Shared<Web>().Send({.url = url}, source.Token());
    source.Cancel();
    EXPECT_THROW(Await(response), Cancelled);
  }
}

}  // namespace
}  // namespace zembrel
