#pragma once

#include <string>

#include "engine/canvas/button.h"
#include "social/ui/friends/cards/card_gift.h"
#include "ui/dialog_panel.h"

namespace zembrel::social {

struct CardOffer {
  std::string userId;
  CardId card;
};

// Asks before a card is given away. It answers true only if the card was sent; if it could not be, a toast says why.
//
// Fields: confirmButton; frameDecoration and nameTextDecoration (optional).
class SendCardConfirmationDialog : public ui::DialogPanel,
                                   public ui::IParameterReceiver<CardOffer>,
                                   public ui::IReturnValueProvider<bool> {
 public:
  static void Describe(Fields<SendCardConfirmationDialog>& f);

  void InputParameter(CardOffer value) override { offer = std::move(value); }
  bool GetReturnValue() const override { return returnValue; }

 private:
  void OnFirstFrame() override;
  Task<> Confirm();

  Ref<Button> confirmButton;
  Ref<Object> frameDecoration;
  Ref<Object> nameTextDecoration;

  CardOffer offer;
  bool returnValue = false;
};

}  // namespace zembrel::social
