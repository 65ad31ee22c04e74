/*
 * Runs one HTTP exchange on libcurl's multi interface, so a frame loop can drive it without
 * blocking. The constructor copies the request, configures the easy handle and adds it to the
 * multi handle. Each Poll then moves the transfer on, and Receive is called from within it to
 * store the body or hand it on. TakeResponse may be called only after Poll has answered true, and
 * moves the response out. The state sits on the heap because libcurl keeps a pointer to it.
 */
#include "engine/host/http_transfer.h"

#include <curl/curl.h>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

constexpr long kSilenceSeconds = 30;
constexpr long kMaxRedirects = 5;

template <class T, auto Release>
using Owned = std::unique_ptr<T, decltype([](T* owned) { Release(owned); })>;

}  // namespace

struct HttpTransfer::State {
  void Configure();
  static std::size_t Receive(char* bytes, std::size_t, std::size_t count, void* state);

  WebRequest request;
  WebResponse response;
  std::size_t receivedSize = 0;
  std::size_t reportedSize = 0;
  std::optional<CURLcode> result;
  // Members are destroyed in reverse order, so the easy handle goes before the multi handle and
  // before this list, which libcurl uses without copying.
  Owned<curl_slist, curl_slist_free_all> headers;
  Owned<CURLM, curl_multi_cleanup> multi{curl_multi_init()};
  Owned<CURL, curl_easy_cleanup> easy{curl_easy_init()};
};

void HttpTransfer::State::Configure() {
  for (const auto& [name, value] : request.headers) {
    // The append returns the head of the same list, so the old pointer is released first;
    // otherwise reset would free the list that it is being given.
    headers.reset(curl_slist_append(headers.release(), (name + ": " + value).c_str()));
  }
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOBODY, long{request.method == WebRequest::Method::Head});
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, std::lround(request.timeoutSeconds * 1000));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kSilenceSeconds);
  // Less than 1 byte a second for 30 seconds ends the transfer as a time-out, even when the
  // request's own limit is longer.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kSilenceSeconds);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Otherwise giving up on a slow name look-up would hold the frame until the look-up ends.
  curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
}

// Runs inside Poll, so on the main thread.
std::size_t HttpTransfer::State::Receive(char* bytes, std::size_t, std::size_t count, void* opaque) {
  // libcurl passes 1 as the unnamed size, so `count` is the number of bytes. Returning any other
  // number would abort the transfer.
  State& state = *static_cast<State*>(opaque);
  state.receivedSize += count;
  if (!state.request.onBody) {
    state.response.body.append(bytes, count);
    return count;
  }
  // With `onBody` set, each chunk goes straight to the caller and the response's body stays empty.
  // The status is already known, as it arrives ahead of the body.
  long status = 0;
  curl_easy_getinfo(state.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  state.request.onBody(static_cast<int>(status), std::string_view(bytes, count));
  return count;
}

HttpTransfer::HttpTransfer(const WebRequest& request) : state(std::make_unique<State>()) {
  state->request = request;
  state->Configure();
  curl_multi_add_handle(state->multi.get(), state->easy.get());
}

// libcurl wants an easy handle taken out of its multi handle before either is cleaned up, and the
// members are destroyed right after this body.
HttpTransfer::~HttpTransfer() { curl_multi_remove_handle(state->multi.get(), state->easy.get()); }

bool HttpTransfer::Poll() {
  int count = 0;
  curl_multi_perform(state->multi.get(), &count);
  // The multi handle holds a single transfer, so one message is all there is to read. The result
  // is stored, which keeps later calls answering true.
  if (const CURLMsg* finished = curl_multi_info_read(state->multi.get(), &count)) {
    state->result = finished->data.result;
  }
  return state->result.has_value();
}

void HttpTransfer::ReportProgress() {
  const std::size_t size = state->receivedSize;
  // The exchange records the new size while comparing it with the old, so a second call without
  // new bytes reports nothing.
  if (state->request.onProgress && std::exchange(state->reportedSize, size) != size) {
    curl_off_t total = 0;
    curl_easy_getinfo(state->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // libcurl gives -1 for an unknown length, which is reported as 0.
    state->request.onProgress(static_cast<std::int64_t>(size), std::max<std::int64_t>(total, 0));
  }
}

WebResponse HttpTransfer::TakeResponse() {
  if (const CURLcode result = state->result.value(); result != CURLE_OK) {
    const std::string message = fmt::format("{}: {}", WithoutQuery(state->request.url), curl_easy_strerror(result));
    if (result == CURLE_OPERATION_TIMEDOUT) {
      throw TimedOut(message);
    }
    throw Offline(message);
  }
  CURL* handle = state->easy.get();
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  state->response.status = static_cast<int>(status);
  // After a redirect there are several sets of headers; -1 selects those of the last request,
  // which the status belongs to as well.
  constexpr int kLastRequest = -1;
  for (curl_header* header = nullptr; (header = curl_easy_nextheader(handle, CURLH_HEADER, kLastRequest, header));) {
    state->response.headers[header->name] = header->value;
  }
  return std::move(state->response);
}

std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

}  // namespace zembrel
