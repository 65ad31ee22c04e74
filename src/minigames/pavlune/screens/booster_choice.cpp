/*
 * Runs the panel where a player switches two boosters on or off before a level, with free helpers
 * for stocks, texts and popup themes. Entering the panel themes it and starts both toggles. A
 * toggle keeps its choice in the flags of `CityPlay()`, so the choice does not depend on the panel
 * staying open. Whether a booster is in stock is answered from the toggle's own subscription or,
 * until that has reported, from the visit's cache once it is filled. The play button has the
 * chosen boosters checked against their stocks again and hands over the start of the game.
 */
#include "minigames/pavlune/screens/booster_choice.h"
#include "minigames/pavlune/quote_helper.h"

#include <fmt/format.h>

#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/kit/remote_writes.h"
#include "services/localization/localization.h"
#include "services/text/right_to_left.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(BoosterSelection_Pavlune);
ZEMBREL_COMPONENT(BoosterSelectPanel_Pavlune);

InGameItemInputParameter_Pavlune BoosterPack(std::string icon, InGameItemType_Pavlune type) {
  return {std::string(kBoosterPackTitle), std::move(icon), kBoosterPackCount, kBoosterPackCost, type};
}

// `ExtraTime` leaves the switch for the final return, so an enumerator without a case of its own
// would also get the extra-time stock.
social::DbRef StockOf(InGameItemType_Pavlune type) {
  switch (type) {
    case InGameItemType_Pavlune::Magnet: return PlayerDB_Pavlune::magnetInv();
    case InGameItemType_Pavlune::Undo: return PlayerDB_Pavlune::undoInv();
    case InGameItemType_Pavlune::Compass: return PlayerDB_Pavlune::compassInv();
    case InGameItemType_Pavlune::Freeze: return PlayerDB_Pavlune::freezeTimeInv();
    case InGameItemType_Pavlune::Lightning: return PlayerDB_Pavlune::lightningInv();
    case InGameItemType_Pavlune::ExtraTime: break;
  }
  return PlayerDB_Pavlune::extraTimeInv();
}

// A 0 from here means an empty stock only once the cache's `initCompleted` is true; before that
// the value may simply not have been read.
int CachedStockOf(InGameItemType_Pavlune type) {
  const PlayerDBCache_Pavlune& cache = Cache();
  switch (type) {
    case InGameItemType_Pavlune::Magnet: return cache.magnet;
    case InGameItemType_Pavlune::Undo: return cache.undo;
    case InGameItemType_Pavlune::Compass: return cache.compass;
    case InGameItemType_Pavlune::Freeze: return cache.freeze;
    case InGameItemType_Pavlune::Lightning: return cache.lightning;
    case InGameItemType_Pavlune::ExtraTime: break;
  }
  return cache.extraTime;
}

namespace {

// The city's own text of a key, in logical order; the key itself when there is none.
std::string RawCityText(const std::string& key) {
  // The fallback covers both a missing holder and a holder whose dictionary is still null.
  const auto* holder = Service<PavluneLocalizationDictionary>();
  Ref<services::LocalizationDictionary> dictionary = holder ? holder->dictionary : nullptr;
  if (!dictionary) dictionary = CityPlay().Dictionary();
  return dictionary ? (*dictionary)[key] : key;
}

}  // namespace

// The arguments are filled in before the right-to-left conversion, so that it works on the whole
// line and not on a pattern with gaps.
std::string CityText(const std::string& key, const std::vector<std::string>& args) {
  const std::string format = RawCityText(key);
  return services::ToRTLString(services::FormatText(format, args), format);
}

// Takes the levels won, not the number to show: 4 won gives the text followed by 5, and a negative
// count gives 1.
std::string LevelTitle(int levelsWon) {
  return services::ToRTLString(RawCityText("mainScreenLevel") + " " + std::to_string(LevelShown(levelsWon)));
}

void FollowLevelTitle(const Ref<Text>& title, Subscriptions& bindings, std::function<bool()> stays) {
  if (!title) return;
  // Empty rather than the first level's number while the level is not known yet, as on the home screen.
  title->SetText(Cache().initCompleted ? LevelTitle(Cache().level) : std::string());
  // The subscription belongs to the caller's `bindings`, and clearing those ends the updates.
  // While `stays` answers true the title keeps its text; an empty `stays` must be tested first, as
  // calling it would throw.
  bindings.Add(Progress().Watch(social::Level::City).Subscribe([title, stays = std::move(stays)](int won) {
    if (!stays || !stays()) title->SetText(LevelTitle(won));
  }));
}

void ApplyResultTheme(E_GamePlayDifficulty difficulty, const Ref<Text>& description, const Ref<Text>& title,
                      const Ref<Image>& banner, const Ref<Image>& background, const Ref<Image>& detail,
                      const Ref<Image>& mainButton) {
  const PopupTheme theme = ThemeFor(difficulty);
  if (description && theme.description) description->SetColor(*theme.description);
  if (title && !theme.name.empty()) {
    // The title changes material only if the theme's one is among those the play engine lists;
    // otherwise it keeps the one it has.
    for (const std::string& material : CityPlay().TextMaterials()) {
      if (material == TitleMaterial(theme.name)) {
        ApplyTextMaterial(*title, material);
        break;
      }
    }
  }
  SetThemedSprite(banner, "Qzv_FailedPanel_PanelTop_", theme.name);
  SetThemedSprite(background, "Qzv_FailedPanel_PanelBackground_", theme.name);
  SetThemedSprite(detail, "Qzv_FailedPanel_InformationDetail_", theme.name);
  SetThemedSprite(mainButton, "Qzv_FailedPanel_GreenButton_", theme.name);
}

void BoosterSelection_Pavlune::Describe(Fields<BoosterSelection_Pavlune>& f) {
  f.Add(FIELD(boosterName))
      .Add(FIELD(icon))
      .Add(FIELD(checkedBackground))
      .Add(FIELD(uncheckedBackground))
      .Add(FIELD(checkMark))
      .Add(FIELD(countArea))
      .Add(FIELD(button))
      .Add(FIELD(countText));
}

// Can run again each time the panel is entered: the old subscriptions and the old count are
// dropped first, so clicks are not handled twice and a stale stock is not trusted.
void BoosterSelection_Pavlune::Init() {
  bindings.Clear();
  _stock.reset();
  bindings.Add(social::OnIntValueChangedAsObservable(StockOf(GetItemType(boosterName))).Subscribe([this](int count) {
    _stock = count;
    if (countText) countText->SetText(std::to_string(count));
  }));
  if (const auto* sprites = Service<SpriteCenter_Pavlune>(); sprites && icon) {
    if (const Sprite sprite = sprites->UIIcon(boosterName)) icon->SetSprite(sprite);
  }
  OnClick(button, bindings, [this] { OnClicked(); });
  // Reads the choice back from the play engine, so a booster chosen earlier shows as checked
  // again.
  _isChecked = IsChosen(boosterName);
  Show();
}

void BoosterSelection_Pavlune::OnClicked() { Toggle().Forget(); }

// The watched count wins over the cache: a reported 0 answers false even if the cache still holds
// 3. With no report and an unfilled cache the answer is empty, which keeps "not known yet" apart
// from "none left".
std::optional<bool> BoosterSelection_Pavlune::KnownInStock() const {
  if (_stock) return *_stock > 0;
  if (Cache().initCompleted) return CheckBoosterAvailability(boosterName);
  return std::nullopt;
}

Task<bool> BoosterSelection_Pavlune::InStock() {
  // Waits only when neither source has an answer; the token ties the wait to the toggle's life.
  if (!KnownInStock()) co_await WaitUntil([this] { return KnownInStock().has_value(); }, DestroyToken());
  co_return *KnownInStock();
}

// Switching off needs no stock and happens at once, while switching on may have to wait for the
// count. `_deciding` makes clicks during that wait do nothing, so that one wait leads to one
// decision.
Task<> BoosterSelection_Pavlune::Toggle() {
  if (_deciding) co_return;
  bool switches = _isChecked;
  if (!switches) {
    _deciding = true;
    switches = co_await InStock();
    _deciding = false;
    // The panel may have begun to close during the wait; a late answer must then neither change
    // the choice nor open the purchase panel.
    if (!StillShown()) co_return;
  }
  if (switches) {
    _isChecked = !_isChecked;
    // Only the choice is recorded; no stock is spent here.
    UpdateBoosterState(boosterName, _isChecked);
    Show();
    co_return;
  }
  Log(LogLevel::Error, boosterName + " 次数不够，需要购买");
  // The booster stays unchecked while the pack is offered, so it takes another click to choose it
  // after buying.
  if (const Ref<ui::UIStack> stack = CityStack()) {
    stack
        ->PushAsync<InGameItemInputParameter_Pavlune>(
            "InGameItemPurchasePanel_Pavlune", BoosterPack(GetSpriteName(boosterName), GetItemType(boosterName)), false)
        .Forget();
  }
}

// A toggle outside any `CityPanel` counts as shown for as long as it is active.
bool BoosterSelection_Pavlune::StillShown() const {
  const Ref<CityPanel> panel = GetObject().GetInParents<CityPanel>();
  return GetObject().IsActiveInHierarchy() && (!panel || !panel->IsClosing());
}

void BoosterSelection_Pavlune::Show() {
  if (checkedBackground) checkedBackground->GetObject().SetActive(_isChecked);
  if (checkMark) checkMark->SetActive(_isChecked);
  if (uncheckedBackground) uncheckedBackground->GetObject().SetActive(!_isChecked);
  if (countArea) countArea->SetActive(!_isChecked);
}

// Reads the cache, so callers test `initCompleted` first; an unknown name is never available.
bool BoosterSelection_Pavlune::CheckBoosterAvailability(const std::string& name) {
  if (name == "Lightning") return Cache().lightning > 0;
  if (name == "ExtraTime") return Cache().extraTime > 0;
  return false;
}

std::string BoosterSelection_Pavlune::GetSpriteName(const std::string& name) {
  return name == "Lightning" || name == "ExtraTime" ? name : "";
}

// `boosterName` has to be exactly "Lightning" or "ExtraTime": any other name is taken as lightning
// here, while the functions for availability and choice ignore it.
InGameItemType_Pavlune BoosterSelection_Pavlune::GetItemType(const std::string& name) {
  return name == "ExtraTime" ? InGameItemType_Pavlune::ExtraTime : InGameItemType_Pavlune::Lightning;
}

void BoosterSelection_Pavlune::UpdateBoosterState(const std::string& name, bool on) {
  if (name == "Lightning") CityPlay().lightningUsed = on;
  if (name == "ExtraTime") CityPlay().extraTimeUsed = on;
}

bool BoosterSelection_Pavlune::IsChosen(const std::string& name) {
  if (name == "Lightning") return CityPlay().lightningUsed;
  if (name == "ExtraTime") return CityPlay().extraTimeUsed;
  return false;
}

// Checks again because a stock can fall after the choice was made. The toggles are taken by value,
// so the coroutine holds its own references across its waits.
Task<> BoosterSelection_Pavlune::DropUnaffordableChoices(Ref<BoosterSelection_Pavlune> lightning,
                                                         Ref<BoosterSelection_Pavlune> extraTime) {
  for (const auto& [name, toggle] : {std::pair("Lightning", lightning), std::pair("ExtraTime", extraTime)}) {
    if (!IsChosen(name)) continue;
    // Without a toggle there is nothing to wait on, so an unfilled cache counts as no stock and
    // the choice is dropped.
    const bool inStock = toggle ? co_await toggle->InStock() : Cache().initCompleted && CheckBoosterAvailability(name);
    if (!inStock) UpdateBoosterState(name, false);
  }
}

void BoosterSelectPanel_Pavlune::Describe(Fields<BoosterSelectPanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(bannerImage))
      .Add(FIELD(panelBackgroundImage))
      .Add(FIELD(playButtonImage))
      .Add(FIELD(detailAreaImage))
      .Add(FIELD(closeButton))
      .Add(FIELD(playButton))
      .Add(FIELD(titleText))
      .Add(FIELD(descriptionText))
      .Add(FIELD(lightningSelection))
      .Add(FIELD(extraTimeSelection));
}

Task<> BoosterSelectPanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  ApplyResultTheme(_gamePlayDifficulty, descriptionText, titleText, bannerImage, panelBackgroundImage, detailAreaImage,
                   playButtonImage);
  FollowLevelTitle(titleText, bindings);
  OnClick(closeButton, bindings, [this] { OnCloseButtonClicked(); });
  OnClick(playButton, bindings, [this] { OnPlayButtonClicked(); });
  if (lightningSelection) lightningSelection->Init();
  if (extraTimeSelection) extraTimeSelection->Init();
  CityPlay().InitPavluneGamePlayCamera();
  PopIn(GetObject());
  co_return;
}

void BoosterSelectPanel_Pavlune::OnPlayButtonClicked() {
  // The check is a task because it may wait for a stock; the start relies on the flags it leaves.
  CloseOnceAfter(
      [this] { return BoosterSelection_Pavlune::DropUnaffordableChoices(lightningSelection, extraTimeSelection); },
      [] { CityPlay().StartGame().Forget(); })
      .Forget();
}

Task<> BoosterSelectPanel_Pavlune::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  // Ends the title's and the buttons' subscriptions; the toggles keep their own, which their next
  // `Init` replaces.
  bindings.Clear();
  co_return;
}

}  // namespace zembrel::pavlune
