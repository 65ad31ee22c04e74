#include "boot/utils/bundle_updates.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/web.h"

namespace zembrel::boot {
namespace {

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name == BundleUpdates::kVersionsFile) return false;
  return std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

const BundleVersion* Named(const std::vector<BundleVersion>& bundles, const std::string& name) {
  const auto found = std::ranges::find(bundles, name, &BundleVersion::name);
  return found == bundles.end() ? nullptr : &*found;
}

}  // namespace

std::vector<BundleVersion> ParseVersions(const std::string& json) {
  const auto document = nlohmann::json::parse(json, nullptr, false);
  if (!document.is_object() || !document.contains("bundles") || !document["bundles"].is_array()) {
    throw InvalidArgument("The bundle list is damaged");
  }
  std::vector<BundleVersion> bundles;
  for (const auto& entry : document["bundles"]) {
    if (!entry.is_object() || !entry.value("name", nlohmann::json()).is_string() ||
        !entry.value("size", nlohmann::json()).is_number_integer()) {
      throw InvalidArgument("The bundle list is damaged");
    }
    BundleVersion bundle{.name = entry["name"], .version = entry.value("version", ""), .size = entry["size"]};
    if (!IsPlainFileName(bundle.name) || bundle.size < 0) {
      throw InvalidArgument("The bundle list names a file it may not: " + bundle.name);
    }
    bundles.push_back(std::move(bundle));
  }
  return bundles;
}

std::string VersionsJson(const std::vector<BundleVersion>& bundles) {
  nlohmann::json list = nlohmann::json::array();
  for (const BundleVersion& bundle : bundles) {
    list.push_back({{"name", bundle.name}, {"version", bundle.version}, {"size", bundle.size}});
  }
  return nlohmann::json{{"bundles", list}}.dump();
}

BundleUpdates::BundleUpdates(std::string address) : url(std::move(address)) {
  if (!url.ends_with('/')) url += '/';
}

Task<bool> BundleUpdates::CheckDownloadConnect() const {
  try {
    co_await Shared<Web>().Send({.url = url, .method = WebRequest::Method::Head, .timeoutSeconds = kConnectSeconds});
    co_return true;
  } catch (const Error&) {
    co_return false;
  }
}

std::vector<BundleVersion> BundleUpdates::LocalVersions() {
  try {
    const auto text = Shared<DataFolder>().Read(std::string(kFolder) + kVersionsFile);
    return text ? ParseVersions(*text) : std::vector<BundleVersion>{};
  } catch (const Error& error) {
    LogWarning("本地资源版本记录已损坏，将重新下载: {}", error.what());
    return {};
  }
}

Task<std::vector<BundleVersion>> BundleUpdates::Waiting() {
  const WebResponse reply = co_await Shared<Web>().Send({.url = url + kVersionsFile});
  const std::vector<BundleVersion> offered = ParseVersions(reply.body);
  const std::vector<BundleVersion> local = LocalVersions();
  std::vector<BundleVersion> waiting;
  for (const BundleVersion& bundle : offered) {
    const BundleVersion* have = Named(local, bundle.name);
    if (!have || have->version != bundle.version) waiting.push_back(bundle);
  }
  co_return waiting;
}

Task<std::int64_t> BundleUpdates::CheckAndGetUpdateSize() {
  try {
    std::int64_t size = 0;
    for (const BundleVersion& bundle : co_await Waiting()) size += bundle.size;
    co_return size;
  } catch (const Error& error) {
    LogWarning("比较资源版本失败: {}", error.what());
    co_return 0;
  }
}

Task<BundleUpdates::DownloadStatus> BundleUpdates::DownloadTargetAssets(Progress progress) {
  try {
    const std::vector<BundleVersion> waiting = co_await Waiting();
    std::int64_t total = 0;
    for (const BundleVersion& bundle : waiting) total += bundle.size;
    std::int64_t done = 0;
    if (progress) progress(total, done);
    std::vector<BundleVersion> local = LocalVersions();
    for (const BundleVersion& bundle : waiting) {
      WebRequest request{.url = url + bundle.name};
      if (progress) {
        request.onProgress = [&progress, total, done](std::int64_t received, std::int64_t) {
          progress(total, done + received);
        };
      }
      WebResponse reply = co_await Shared<Web>().Send(std::move(request));
      // A transfer that stops short is a failure, not a smaller bundle.
      if (reply.status != 200 || std::ssize(reply.body) != bundle.size) {
        LogWarning("资源 {} 下载不完整: {} / {}", bundle.name, reply.body.size(), bundle.size);
        co_return DownloadStatus::Failed;
      }
      co_await Shared<DataFolder>().WriteAsync(kFolder + bundle.name, std::move(reply.body));
      std::erase_if(local, [&](const BundleVersion& have) { return have.name == bundle.name; });
      local.push_back(bundle);
      co_await Shared<DataFolder>().WriteAsync(std::string(kFolder) + kVersionsFile, VersionsJson(local));
      done += bundle.size;
      if (progress) progress(total, done);
    }
    co_return DownloadStatus::Success;
  } catch (const Error& error) {
    LogWarning("下载更新失败: {}", error.what());
    co_return DownloadStatus::Failed;
  }
}

}  // namespace zembrel::boot
