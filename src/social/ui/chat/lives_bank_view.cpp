/*
 * Shows the player's lives and those waiting in the bank, and lets the player use the waiting
 * ones. LivesFieldView follows both counts and opens the panel while the bank has any.
 * LivesBankView reads the capacity and the items once, makes the rows, then watches the bank.
 * Using a life does not touch its row directly: the row goes when the item is missing from the
 * watched bank. An item that arrives meanwhile changes the count but gets no row until the view is
 * enabled again.
 */
#include "social/ui/chat/lives_bank_view.h"

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "services/localization/localization.h"
#include "shell/localization/live_text.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/lives_bank.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/follow_account.h"
#include "ui/ui_stack.h"

namespace zembrel::social {

using services::Tr;

ZEMBREL_COMPONENT(LivesFieldView);
ZEMBREL_COMPONENT(LivesBankListItem);
ZEMBREL_COMPONENT(LivesBankListView);
ZEMBREL_COMPONENT(LivesBankView);

void LivesFieldView::Describe(Fields<LivesFieldView>& f) {
  f.Add(FIELD(valueText)).Add(FIELD(freeLivesCntText)).Method("OpenBank", &LivesFieldView::OpenBank);
}

void LivesFieldView::OnFirstFrame() {
  const auto lives = FollowAccount([] { return OnIntValueChangedAsObservable(User::Lives()); });
  lives.Subscribe(this, [this](int count) { valueText->SetText(std::to_string(count)); });
  // The whole bank, so that it can be opened and used without a connection.
  const auto banks = FollowAccount([] { return OnValueChangedAsObservable(User::LivesBank()); });
  banks.Subscribe(this, [this](const Snapshot& bank) {
    bankCount = ToInt(bank.Child("cnt"));
    ShowBadgeCount(freeLivesCntText, bankCount);
  });
}

void LivesFieldView::OpenBank() {
  // A card over the chat, which stays below it with the home's tab bar.
  if (bankCount > 0) GetMainUIStack(*this)->PushAsync("LivesBankPanel", false).Forget();
}

void LivesBankListItem::Describe(Fields<LivesBankListItem>& f) {
  f.Add(FIELD(providerNameText)).Add(FIELD(useBtn)).Add(FIELD(livesFullNoticeKey), LocalizationKeyAttribute{});
}

void LivesBankListItem::OnCreate() {
  AddOnClickAsyncListener(useBtn, [this] { return OnUseBtnClick(); });
}

void LivesBankListItem::Refresh(int newIndex, const LivesBankItemInfo& item) {
  ListItem::Refresh(newIndex, item);
  providerNameText->SetText(ToRTLString(item.Name()));
}

namespace {

// The lives are judged in the use's turn, after every earlier use of the bank has been written.
Task<> UseOrSayFull(std::string itemId, int mostLives, std::string fullKey) {
  if (!co_await User::UseLivesBankItemBelowAsync(std::move(itemId), mostLives)) Prompt().ShowMsg(Tr(fullKey));
}

}  // namespace

Task<> LivesBankListItem::OnUseBtnClick() {
  const int mostLives = Container::Instance()->ExternalVariables().MaxLife().Get();
  // Not awaited, so the button is free again at once and uses can queue up. UseOrSayFull takes its
  // arguments by value because this row may be gone before the use has its turn.
  TryWithToast(UseOrSayFull(Data().Id(), mostLives, livesFullNoticeKey)).Forget();
  co_return;
}

void LivesBankView::Describe(Fields<LivesBankView>& f) {
  f.Add(FIELD(numText)).Add(FIELD(numKey), LocalizationKeyAttribute{}).Add(FIELD(livesBankListView));
  f.Add(FIELD(window)).Add(FIELD(chromeHeight)).Add(FIELD(leastHeight));
}

Task<> LivesBankView::AsyncStart(CancellationToken token) {
  const auto capacity = GetIntValueAsync(DBCache::LifeBankCapacity());
  const auto items = User::ListLivesBankAsync();
  co_await WithCancellation(WhenAll(capacity, items), token);
  livesBankListView->Refresh(items.Result());
  FitWindow();
  // Subscribed after the rows are made, because RemoveUsedRows can only take rows away. Its first
  // call also drops items that were used since the list was read.
  watches.Add(
      OnValueChangedAsObservable(User::LivesBank()).Subscribe([this, most = capacity.Result()](const Snapshot& bank) {
        shell::ShowTr(*numText, numKey, fmt::format("{}/{}", ToInt(bank.Child("cnt")), most));
        RemoveUsedRows(bank.Child("items"));
      }));
}

void LivesBankView::RemoveUsedRows(const Snapshot& items) {
  // From the last row to the first, so that a removal shifts only rows already checked. Going
  // forwards, removing row 1 would move row 2 into its place and skip it.
  for (int row = livesBankListView->Count() - 1; row >= 0; --row) {
    if (!items.Child(livesBankListView->GetItem(row)->Data().Id()).Exists()) livesBankListView->Remove(row);
  }
  FitWindow();
}

void LivesBankView::FitWindow() {
  if (!window) return;
  // Kept once, before the first SetSize; read later, it would be a height that this method had set
  // itself and the window could not grow back.
  if (mostHeight == 0) mostHeight = window->Size().y;
  // The content's size is read just below and would otherwise still be that of the rows before the
  // change.
  ForceLayout(livesBankListView->GetObject());
  const Ref<Object> content = livesBankListView->GetObject().Find("Content");
  const bool hasRows = content && livesBankListView->Count() > 0;
  // With a chrome of 200 and a limit of 600, rows of 150 give a window of 350, while rows of 450
  // ask for 650, are cut to 600 and have to scroll.
  const float wanted = hasRows ? chromeHeight + content->Size().y : leastHeight;
  window->SetSize({window->Size().x, std::min(wanted, mostHeight)});
}

}  // namespace zembrel::social
