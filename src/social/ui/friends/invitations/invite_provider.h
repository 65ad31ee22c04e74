#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/async/observable.h"
#include "social/backend/values.h"

namespace zembrel::social {

// What the invitation panel asks of an event that two players take part in together.
class IActivityInviteFriendsDaoProvider {
 public:
  virtual ~IActivityInviteFriendsDaoProvider() = default;

  // Players below this level are in no list.
  virtual int GetUnlockLevel() const = 0;
  virtual std::string CycleKey() const = 0;
  // Its children are the ids of those who have invited that player.
  virtual DbRef GetInvitationListDbRef(const std::string& userId, const std::string& cycleKey) const = 0;
  // In the order in which they are shown.
  virtual Task<std::vector<std::string>> GetSuggestionList() = 0;
  // The friends who cannot be invited.
  virtual Task<std::vector<std::string>> GetExcludeList() = 0;
  virtual Task<> DismissSuggestion(std::string userId) = 0;
  // Whether accepting that player's invitation has made a match.
  virtual Task<bool> CheckRequestAccepted(std::string userId, std::string cycleKey) = 0;

  DbRef InvitationsOf(const std::string& userId) const { return GetInvitationListDbRef(userId, CycleKey()); }

  // The panel raises these; the first two with the inviter's id.
  Subject<std::string> onRequestAccepted;
  Subject<std::string> onRequestDenied;
  Subject<> onSendClanInvitation;
};

using InviteProvider = std::shared_ptr<IActivityInviteFriendsDaoProvider>;

}  // namespace zembrel::social
