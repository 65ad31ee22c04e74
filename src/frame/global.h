#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "frame/life_cycle.h"

namespace zembrel::frame {

enum class Platform { Desktop, Android, IPhone };

// The frame's shared blackboard: named values that any part may put in and take out without knowing the others, a
// queue of typed messages with one handler per type, named actions and a few shared flags. Keys of values and message
// types are compared without regard to case; names of actions exactly. Each refresh empties it all.
//
// The values and the queue may be used from any thread; handlers, actions and the refresh only on the main thread.
class Global : public Singleton<Global> {
 public:
  void ToPool(std::string_view key, std::any data);
  // The stored value, whatever it holds, or `defaultData`.
  std::any ObjectFromPool(std::string_view key, std::any defaultData = {}) const;
  std::string StringFromPool(std::string_view key, std::string defaultVal = {}) const;
  // A stored 64-bit integer gives its low 32 bits.
  int IntFromPool(std::string_view key, int defaultVal = 0) const;
  // A stored double is narrowed.
  float FloatFromPool(std::string_view key, float defaultVal = 0) const;
  bool BoolFromPool(std::string_view key, bool defaultVal = false) const;
  // A stored object that still exists.
  Ref<Object> GameObjectFromPool(std::string_view key) const;
  bool RemoveFromPool(std::string_view key);

  template <class T>
  T FromPool(std::string_view key, T defaultVal = {}) const {
    const std::any value = ObjectFromPool(key);
    const T* typed = std::any_cast<T>(&value);
    return typed ? *typed : defaultVal;
  }
  // The provider stored under the key; empty when there is none. A value of another kind is an error in the caller.
  template <class T>
  std::function<T()> ProviderFromPool(std::string_view key) const {
    const std::any value = ObjectFromPool(key);
    if (!value.has_value()) return {};
    if (const auto* provider = std::any_cast<std::function<T()>>(&value)) return *provider;
    throw InvalidOperation("The pool holds something else than a provider under " + std::string(key));
  }
  // The component of a stored object, or a stored component, that still exists.
  template <class T>
  Ref<T> ComponentFromPool(std::string_view key) const {
    const std::any value = ObjectFromPool(key);
    if (const auto* object = std::any_cast<Ref<Object>>(&value)) return *object ? (*object)->Get<T>() : Ref<T>();
    if (const auto* component = std::any_cast<Ref<T>>(&value)) return *component;
    return {};
  }

  void AddHandlerForMessageType(std::string_view msgType, std::function<void(const std::any&)> msgHandler);
  void AddTypeMessageToQueue(std::string_view msgType, std::any msg);
  // Takes the first message off the queue and hands it to its type's handler; one whose handler fails is gone all the
  // same. Without a handler, the message stays at the head and holds back those behind it, unless
  // `dropMsgWhenNoHandler`.
  void ConsumeMessageQueueOneTime(bool dropMsgWhenNoHandler = false);
  int QueuedMessages() const;

  void RegisterGlobalAction(const std::string& actionName, std::function<void()> registerAction);
  void CallGlobalAction(std::string_view actionName) const;

  bool IsMobile() const { return nowPlatform == Platform::Android || nowPlatform == Platform::IPhone; }
  Platform NowPlatform() const { return nowPlatform; }
  // The desktop until told otherwise, again at each refresh.
  void SetNowPlatform(Platform value) { nowPlatform = value; }

  // Cleared while the scene loader loads, set when loading has ended.
  bool loadOver = false;
  // One text buffer that the attribute hosts print their elements into, cleared by each print; made once, and kept by
  // the refreshes. Main thread only.
  std::string stringBuilder;

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  struct Message {
    std::string type;
    std::any value;
  };

  static std::string KeyOf(std::string_view key);

  mutable std::mutex lock;  // over the pool and the queue
  std::map<std::string, std::any, std::less<>> pool;
  std::deque<Message> msgQueue;
  std::map<std::string, std::function<void(const std::any&)>, std::less<>> msgHandlers;
  std::map<std::string, std::function<void()>, std::less<>> registerActions;
  Platform nowPlatform = Platform::Desktop;
};

// Puts its object into the global pool under `registerName`, or under the object's name when that is "auto" or empty.
class RegIntoPool : public MyMono {
 public:
  static void Describe(Fields<RegIntoPool>& f);

  void RegisterToPool();

  std::string registerName = "auto";

 protected:
  void OnCreate() override { RegisterToPool(); }
};

}  // namespace zembrel::frame
