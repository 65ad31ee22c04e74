/*
 * Sends typed chat messages and runs requests for lives, reporting refusals and failures through
 * the shared prompt. A press on the send button reads the length limit, opens the keyboard and
 * waits for it to close; the text then passes the reserved-word and cooldown checks before it
 * reaches `sender`. AskForLivesAsync likewise checks the bank before it calls `ask`.
 */
#include "social/ui/chat/chat_actions.h"

#include "engine/canvas/button.h"
#include "engine/canvas/keyboard_box.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "services/localization/rtl_mirror.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"

namespace zembrel::social {
namespace {

using services::Tr;

Task<bool> IsBankFullAsync() {
  const auto count = GetIntValueAsync(User::LivesBankCnt());
  const auto capacity = GetIntValueAsync(DBCache::LifeBankCapacity());
  // Both reads are under way before the wait, so neither waits for the other to finish.
  co_await WhenAll(count, capacity);
  co_return count.Result() >= capacity.Result();
}

}  // namespace

ZEMBREL_COMPONENT(ChatComposer);

void ChatComposer::Describe(Fields<ChatComposer>& f) {
  f.Add(FIELD(inputPlaceholderKey), LocalizationKeyAttribute{}).Add(FIELD(msgCooldownKey), LocalizationKeyAttribute{});
}

void ChatComposer::OnCreate() {
  AddOnClickAsyncListener(Get<Button>(), [this] { return OnSendBtnClicked(); });
}

Task<> ChatComposer::OnSendBtnClicked() {
  const CancellationToken whileShown = RunningToken();
  const int maxLength = co_await WithCancellation(GetIntValueAsync(DBCache::MaxMsgLength()), whileShown);
  const auto keyboard = KeyboardBox::Open({.placeholder = Tr(inputPlaceholderKey),
                                           .characterLimit = maxLength,
                                           .multiLine = true,
                                           .rightToLeft = services::CurrentLanguageIsRightToLeft()});
  // The token covers the wait only: once the text is handed on, hiding the composer does not
  // cancel the sending through it.
  co_await WaitUntil([keyboard] { return keyboard->status != KeyboardStatus::Visible; }, whileShown);
  // Blanks alone would post a bubble with nothing in it.
  if (keyboard->status == KeyboardStatus::Done && !IsBlank(keyboard->text))
    co_await TrySendMessageAsync(keyboard->text);
}

Task<> ChatComposer::TrySendMessageAsync(std::string text) {
  if (isReserved && isReserved(text)) co_return Prompt().ShowMsg(Tr("chatReservedText"));
  // Measured before the cooldown is read, so a slow read does not count towards it. With a
  // cooldown of 3000 ms, 2999 is refused and 3000 passes. A failed send leaves `lastSendTime`
  // alone, so the player may retry at once.
  const TimeSpan elapsed = DeviceNow() - lastSendTime;
  const int cooldown = co_await GetIntValueAsync(DBCache::MsgCooldown());
  if (elapsed.TotalMilliseconds() < cooldown) {
    Prompt().ShowMsg(Tr(msgCooldownKey));
  } else if (co_await TryWithPrompt(sender(text))) {
    // Offline a text may never be answered: after the toast the keyboard opens again, and the text stays queued.
    lastSendTime = DeviceNow();
  }
}

Task<> AskForLivesAsync(std::function<Task<>(CancellationToken toldOfFailure)> ask, std::string lifeBankFullKey) {
  const std::optional<bool> isFull = co_await TryWithPrompt(IsBankFullAsync());
  // Empty means that the bank could not be read, which is not the same as a bank with room, so
  // nothing is asked for.
  if (!isFull) co_return;
  if (*isFull) {
    Prompt().ShowMsg(Tr(lifeBankFullKey));
  } else {
    const CancellationSource toldOfFailure;
    if (!co_await TryWithPrompt(ask(toldOfFailure.Token()))) toldOfFailure.Cancel();
  }
}

}  // namespace zembrel::social
