#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

// The field of the player's record that says that the first rename has happened.
inline constexpr const char* kRenameFlagKey = "hasRenamed";

// Shows the reward for the first rename. The rename dialog pays it with the name; from the first time that one is
// switched off, the game also watches for a rename made elsewhere and pays for it once.
class RenameCurrencyReward : public Component {
 public:
  // Shows the reward in the game's own way, in place of a toast.
  class IGiveReward {
   public:
    virtual ~IGiveReward() = default;
    virtual Task<> ExecuteAsync(int amount) = 0;
  };

  static void Describe(Fields<RenameCurrencyReward>& f);

  // Takes a name that has passed the checks. The first rename away from the given name queues the reward right behind
  // it, in a write that the service refuses if another device has paid it already, so that a game killed after the
  // rename neither loses the reward nor pays it twice, and a refused reward costs no name. The reward is shown once the
  // service has taken it.
  Task<> RenameAsync(std::string name);
  // Whether the watch waits for the signed-in player's rename: it pays one made now with the flag.
  static bool IsWatchingForARename();

 private:
  void OnFirstFrame() override;
  void OnDisable() override;

  // How the payment is shown, apart from the component, which may be gone by then.
  struct PaidToast {
    std::shared_ptr<IGiveReward> giveReward;
    std::string msgKey;
    std::string msgTemplate;

    void Show(int reward) const;
  };

  Task<> ShowReward();
  Task<> PayAfterRename();
  // Shows the reward once the service has taken it: it refuses one that another device has paid meanwhile.
  Task<> OnRenamed(int reward) const;
  PaidToast Toast() const;

  Ref<Text> tmpText;
  std::string localizationKey = "renameReward";
  // The operator's limit that holds the amount, under env.
  std::string renameRewardKey = "renameReward";
  std::string rewardMsgTemplate = "+{0}";
  std::string rewardMsgKey;  // A translated toast, in place of the one above.
  std::shared_ptr<IGiveReward> giveReward;

  // The name that the dialog opened with. The game hands out a random name at the first start, and keeping that one is
  // no rename either. On a slow link it may come after the dialog has read this one; it is then known as handed out, by
  // the backend on this device, or by the record's `givenName` from another.
  std::optional<Task<std::string>> openingName;
};

// Shows its `hints` until the player has taken a new name. On another player's profile it leaves them as they are.
class RenameHint : public Component {
 public:
  static void Describe(Fields<RenameHint>& f) { f.Add(FIELD(hints)); }

 private:
  void OnFirstFrame() override;

  std::vector<Ref<Object>> hints;
};

}  // namespace zembrel::social
