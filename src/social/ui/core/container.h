#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "social/ui/core/asset_dic.h"
#include "social/ui/core/global_prompt.h"
#include "social/ui/core/hooks.h"
#include "social/ui/core/network_time_proxies.h"

namespace zembrel::services {
class BaseIpGeolocation;
}
namespace zembrel::ui {
class UIStack;
}

namespace zembrel::social {

class AccountWatchers;

// The root of the social layer (the template "Container"): its settings, the game's hooks, the pictures of players
// and clans, and the sign-in. Every social screen assumes that `InitBackendAsync` has succeeded.
class Container : public Component {
 public:
  static void Describe(Fields<Container>& f);
  Container();
  ~Container() override;

  // The one that was created last.
  static Ref<Container> Instance();
  // The game's shared clock. It exists without a container, and follows the network from sign-in on.
  static NetworkTimestampInstanceProxy& NetworkTimestamp();

  // One attempt to sign in, to give a new account its record, and to start the watchers and the clock. A device that
  // has done it once needs no connection for it.
  Task<> InitBackendAsync(std::function<void(float)> progress = {}, CancellationToken token = {});
  // Takes the account back for this device: drops the writes held meanwhile, goes online and raises `OnRequireReload`.
  void Reload();
  // Claims the account for this device and starts watching it afresh.
  void UpdateLastConnectedDevice();

  Observable<> OnBackendInit() const { return onBackendInit; }
  // The player's data may be different now: another device has used the account, or another account has signed in.
  Observable<> OnRequireReload() const { return onRequireReload; }
  // Another device has taken the account, and this one has gone offline: a host whose screens cover the stack, as a
  // mini-game does, gives them back so that the player sees the question.
  Observable<> OnTakenElsewhere() const { return onTakenElsewhere; }
  // From another device's taking of the account until the player takes it back with `Reload`, or until another account
  // signs in: this device stays offline all that time, so that it sets back nothing that the other one writes. It lasts
  // for the run only: the writes held back are dropped as the run pauses or ends (or, after a kill, as the account's
  // unsent writes are next loaded), and the next run's sign-in claims the account for this device again.
  bool IsTakenElsewhere() const { return takenElsewhere; }
  // By the network's time, since the account last looked.
  Observable<DateTime> OnNewWeekStart() const { return onNewWeekStart; }
  Observable<DateTime> OnNewMonthStart() const { return onNewMonthStart; }

  // Where every social panel, dialog, toast and overlay is shown.
  Ref<ui::UIStack> MainUIStack() const { return mainUIStack; }
  void SetMainUIStack(Ref<ui::UIStack> stack);
  BaseGlobalPrompt& GetGlobalPrompt() const { return *globalPrompt; }

  // In seconds.
  float NetworkTimeout() const { return networkTimeout; }
  float MsgSentTimeUpdateInterval() const { return msgSentTimeUpdateInterval; }

  const AvatarDic& GetAvatarDic() const { return avatarDic; }
  const FrameDic& GetFrameDic() const { return frameDic; }
  const ClanIconsDic& GetClanIconsDic() const { return clanIconsDic; }
  Sprite DefaultAvatar() const { return avatarDic[defaultAvatar]; }
  Sprite DefaultFrame() const { return frameDic[defaultFrame]; }
  Sprite DefaultClanIcon() const { return clanIconsDic[defaultClanIcon]; }
  // The default for an empty or unknown name.
  Sprite GetAvatar(std::string_view name) const;
  Sprite GetFrame(std::string_view name) const;
  Sprite GetClanIcon(std::string_view name) const;
  std::string RandomAvatar() const;
  std::string RandomFrame() const;

  // False when there is no detector.
  bool IsCensored(std::string_view text) const { return censorWordsDetector && censorWordsDetector->IsCensored(text); }
  const IExternalVariables& ExternalVariables() const { return *externalVariables; }
  // Hold the pointer across a wait.
  std::shared_ptr<IUserRecommend> UserRecommend() const { return userRecommend; }
  // Null until the game sets them.
  const std::shared_ptr<IHandleCard>& HandleCard() const { return handleCard; }
  void SetHandleCard(std::shared_ptr<IHandleCard> hook) { handleCard = std::move(hook); }
  const std::shared_ptr<IReceiveCard>& ReceiveCardHandle() const { return receiveCardHandle; }
  void SetReceiveCardHandle(std::shared_ptr<IReceiveCard> hook) { receiveCardHandle = std::move(hook); }

 private:
  void OnCreate() override;
  void OnDestroy() override;
  void OnPause(bool paused) override;
  void OnQuit() override { OnPause(true); }

  Task<> EnsureRecordAsync(CancellationToken token);
  void OnUserIdChanged(const std::string& userId);
  Task<> SwitchAccountAsync(std::string userId);
  Task<> OnOtherDevice();
  Task<> OnKickedOut(std::string clanId);
  void ForgetKick(const std::string& clanId);
  Task<> CheckBackendDateAsync(DateTime internetDate);
  Task<> AnnouncePeriods(DbRef lastCheck, DateTime now);

  Ref<ui::UIStack> mainUIStack;
  Ref<services::BaseIpGeolocation> webIpGeolocation;
  AvatarDic avatarDic;
  FrameDic frameDic;
  ClanIconsDic clanIconsDic;
  std::string defaultAvatar;
  std::string defaultFrame;
  std::string defaultClanIcon;
  bool randomInitAvatar = true;
  bool playerHasProfile = true;
  float signInTimeout = 10;
  float networkTimeout = 10;
  float msgSentTimeUpdateInterval = 10;
  int defaultLevel = 0;
  int defaultCurrency = 500;
  int defaultLives = 5;
  std::string kickOutTitleKey;
  std::string kickOutMessageKey;
  std::string otherDeviceConnectedTitleKey;
  std::string otherDeviceConnectedBodyKey;
  std::string otherDeviceConnectedBtnKey;
  std::shared_ptr<BaseGlobalPrompt> globalPrompt;
  std::shared_ptr<ICensorWordsDetector> censorWordsDetector;
  std::shared_ptr<IExternalVariables> externalVariables;
  std::shared_ptr<IUserRecommend> userRecommend;
  std::shared_ptr<IHandleCard> handleCard;
  std::shared_ptr<IReceiveCard> receiveCardHandle;

  std::string curUserId;
  bool takenElsewhere = false;
  std::unique_ptr<AccountWatchers> watchers;
  Subscription userIdWatch;
  Subscription dateWatch;
  Subject<> onBackendInit;
  Subject<> onRequireReload;
  Subject<> onTakenElsewhere;
  Subject<DateTime> onNewWeekStart;
  Subject<DateTime> onNewMonthStart;
};

// By the game's shared clock, in UTC.
inline DateTime NetworkNow() { return Container::NetworkTimestamp().GetTime().utc; }

// The prompts of the scene's container.
inline BaseGlobalPrompt& Prompt() { return Container::Instance()->GetGlobalPrompt(); }

}  // namespace zembrel::social
