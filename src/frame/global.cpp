#include "frame/global.h"

#include "engine/core/unicode.h"
#include "frame/activing.h"
#include "frame/scope.h"

namespace zembrel::frame {

ZEMBREL_COMPONENT(RegIntoPool);

std::string Global::KeyOf(std::string_view key) { return ToUpper(key); }

void Global::RefreshSingleton() {
  {
    const std::scoped_lock held(lock);
    pool.clear();
    msgQueue.clear();
  }
  msgHandlers.clear();
  registerActions.clear();
  nowPlatform = Platform::Desktop;
  if (const Ref<Activing> clock = Activing::Its()) {
    clock->AddUpdateAction("Global", {}, [] { Global::Its().ConsumeMessageQueueOneTime(); });
  }
}

void Global::ToPool(std::string_view key, std::any data) {
  const std::scoped_lock held(lock);
  pool.insert_or_assign(KeyOf(key), std::move(data));
}

std::any Global::ObjectFromPool(std::string_view key, std::any defaultData) const {
  const std::scoped_lock held(lock);
  const auto found = pool.find(KeyOf(key));
  return found != pool.end() ? found->second : defaultData;
}

std::string Global::StringFromPool(std::string_view key, std::string defaultVal) const {
  return FromPool<std::string>(key, std::move(defaultVal));
}

int Global::IntFromPool(std::string_view key, int defaultVal) const {
  const std::any value = ObjectFromPool(key);
  if (const int* small = std::any_cast<int>(&value)) return *small;
  if (const auto* large = std::any_cast<std::int64_t>(&value))
    return static_cast<int>(static_cast<std::uint32_t>(*large));
  return defaultVal;
}

float Global::FloatFromPool(std::string_view key, float defaultVal) const {
  const std::any value = ObjectFromPool(key);
  if (const float* single = std::any_cast<float>(&value)) return *single;
  if (const double* wide = std::any_cast<double>(&value)) return static_cast<float>(*wide);
  return defaultVal;
}

bool Global::BoolFromPool(std::string_view key, bool defaultVal) const { return FromPool<bool>(key, defaultVal); }

Ref<Object> Global::GameObjectFromPool(std::string_view key) const {
  const Ref<Object> object = FromPool<Ref<Object>>(key);
  return object ? object : Ref<Object>();
}

bool Global::RemoveFromPool(std::string_view key) {
  const std::scoped_lock held(lock);
  return pool.erase(KeyOf(key)) > 0;
}

void Global::AddHandlerForMessageType(std::string_view msgType, std::function<void(const std::any&)> msgHandler) {
  msgHandlers.insert_or_assign(KeyOf(msgType), std::move(msgHandler));
}

void Global::AddTypeMessageToQueue(std::string_view msgType, std::any msg) {
  const std::scoped_lock held(lock);
  msgQueue.push_back({KeyOf(msgType), std::move(msg)});
}

void Global::ConsumeMessageQueueOneTime(bool dropMsgWhenNoHandler) {
  Message first;
  std::function<void(const std::any&)> handle;
  {
    const std::scoped_lock held(lock);
    if (msgQueue.empty()) return;
    const auto handler = msgHandlers.find(msgQueue.front().type);
    if (handler == msgHandlers.end() && !dropMsgWhenNoHandler) return;
    if (handler != msgHandlers.end()) handle = handler->second;
    // Off the queue before it is handled: a handler that fails has had its message, and one that refreshes the pool
    // or handles the queue itself leaves no other message to be taken in its place.
    first = std::move(msgQueue.front());
    msgQueue.pop_front();
  }
  if (handle) handle(first.value);
}

int Global::QueuedMessages() const {
  const std::scoped_lock held(lock);
  return static_cast<int>(msgQueue.size());
}

void Global::RegisterGlobalAction(const std::string& actionName, std::function<void()> registerAction) {
  registerActions.insert_or_assign(actionName, std::move(registerAction));
}

void Global::CallGlobalAction(std::string_view actionName) const {
  const auto found = registerActions.find(actionName);
  if (found != registerActions.end() && found->second) {
    const auto action = found->second;
    action();
  }
}

void RegIntoPool::Describe(Fields<RegIntoPool>& f) { f.Base<MyMono>().Add(FIELD(registerName)); }

void RegIntoPool::RegisterToPool() {
  const std::string& key = registerName.empty() || registerName == "auto" ? GetObject().Name() : registerName;
  Global::Its().ToPool(key, Ref<Object>(&GetObject()));
}

}  // namespace zembrel::frame
