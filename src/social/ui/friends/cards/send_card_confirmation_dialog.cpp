/*
 * Gives the offered card once the player confirms, and hands back whether it was sent. The offer
 * has to be set before the first frame, which draws the decorations from its user id.
 */
#include "social/ui/friends/cards/send_card_confirmation_dialog.h"

#include "services/localization/localization.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/profile/profile_panel.h"
#include "ui/close_when_on_top.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(SendCardConfirmationDialog);

void SendCardConfirmationDialog::Describe(Fields<SendCardConfirmationDialog>& f) {
  f.Base<DialogPanel>().Add(FIELD(confirmButton)).Add(FIELD(frameDecoration)).Add(FIELD(nameTextDecoration));
}

void SendCardConfirmationDialog::OnFirstFrame() {
  AddOnClickAsyncListener(confirmButton, [this] { return Confirm(); });
  InitDecoration(frameDecoration, offer.userId);
  InitDecoration(nameTextDecoration, offer.userId);
}

Task<> SendCardConfirmationDialog::Confirm() {
  const std::optional<CardGift> gift = co_await TryWithPrompt(GiveCardAsync(offer.userId, offer.card));
  // Without a result the dialog stays open, so the player can confirm again or leave.
  if (!gift) co_return;
  if (gift == CardGift::NoSpareCopy) Prompt().ShowMsg(services::Tr("cardNoSpareCopy"));
  if (gift == CardGift::NotAskedFor) Prompt().ShowMsg(services::Tr("cardNotAskedFor"));
  if (gift == CardGift::NotCollectedYet) Prompt().ShowMsg(services::Tr("cardNotCollectedYet"));
  // Set before the close, so that the answer is ready when the dialog goes. A refusal closes it
  // too, with false.
  returnValue = gift == CardGift::Sent;
  co_await ui::CloseWhenOnTop(this);
}

}  // namespace zembrel::social
