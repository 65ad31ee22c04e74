#pragma once

#include <functional>
#include <optional>

#include "minigames/pavlune/screens/city_panels.h"

namespace zembrel {
class Image;
class Text;
class CanvasGroup;
}  // namespace zembrel

namespace zembrel::pavlune {

// The boosters that can be bought, and the stock that each fills.
enum class InGameItemType_Pavlune { Magnet = 0, Undo = 1, Compass = 2, Freeze = 3, Lightning = 4, ExtraTime = 5 };
constexpr std::string_view EnumNames(InGameItemType_Pavlune) {
  return "Magnet Undo Compass Freeze Lightning ExtraTime";
}

// The purchase pop-up's argument: the title key, the icon, the pack and its price, and the stock it fills.
struct InGameItemInputParameter_Pavlune {
  std::string ItemName;
  std::string IconName;
  int ItemCount = 0;
  int Cost = 0;
  InGameItemType_Pavlune Type = InGameItemType_Pavlune::Magnet;
};

// Every booster is sold three for 290 coins, under one title that fits them all.
inline constexpr int kBoosterPackCount = 3;
inline constexpr int kBoosterPackCost = 290;
inline constexpr std::string_view kBoosterPackTitle = "notEnoughBoostersPopupMagnet";
InGameItemInputParameter_Pavlune BoosterPack(std::string icon, InGameItemType_Pavlune type);

// The stock of a kind: its database value and its cached count.
social::DbRef StockOf(InGameItemType_Pavlune type);
int CachedStockOf(InGameItemType_Pavlune type);

// A pre-level booster that the player switches on or off: "Lightning" or "ExtraTime". The choice lives in the play
// engine's flags, so a booster switched on and not yet used shows on at the next choice. It can always be switched
// off; it can be switched on only while its stock is above 0, and otherwise opens the purchase pop-up.
//
// Whether the stock is above 0 is decided on the stored stock that the toggle follows for its count. The visit's cache
// holds 0 until its fill has read the stock, which a slow link may not have done yet, so it is used only once filled
// and while the toggle has not heard the stock itself; until one of them knows, a tap waits for it. A tap still
// waiting when its panel closes goes with it.
class BoosterSelection_Pavlune : public Component {
 public:
  static void Describe(Fields<BoosterSelection_Pavlune>& f);

  void Init();
  void OnClicked();
  static bool CheckBoosterAvailability(const std::string& name);
  static std::string GetSpriteName(const std::string& name);
  static InGameItemType_Pavlune GetItemType(const std::string& name);
  static void UpdateBoosterState(const std::string& name, bool on);
  // Whether the play engine's flag of that booster is set.
  static bool IsChosen(const std::string& name);
  // Whether this booster's stock is above 0, once the toggle or the filled cache knows it; empty until then.
  std::optional<bool> KnownInStock() const;
  // Clears the flags of the chosen boosters whose stock is empty, so that nothing is given for free, deciding on what
  // each toggle knows and waiting for a stock that neither it nor the cache knows yet (a booster without a toggle is
  // decided on the filled cache). The stock is taken when the level applies the booster, so a start that is cut short
  // spends nothing and the choice carries over.
  static Task<> DropUnaffordableChoices(Ref<BoosterSelection_Pavlune> lightning,
                                        Ref<BoosterSelection_Pavlune> extraTime);

 private:
  Task<> Toggle();
  // Waits until the stock is known; raises `Cancelled` when the toggle goes first.
  Task<bool> InStock();
  // Whether the toggle's panel is still up and not closing: a tap that waited for the stock past that does nothing.
  bool StillShown() const;
  void Show();

  std::string boosterName;
  Ref<Image> icon;
  Ref<Image> checkedBackground;
  Ref<Image> uncheckedBackground;
  Ref<Object> checkMark;
  Ref<Object> countArea;
  Ref<Button> button;
  Ref<Text> countText;
  bool _isChecked = false;
  // The stored stock, once heard.
  std::optional<int> _stock;
  // A tap that waits for the stock to be known; further taps do nothing meanwhile.
  bool _deciding = false;
  Subscriptions bindings;
};

// The choice before a level: its title, the two pre-level boosters, play and close.
class BoosterSelectPanel_Pavlune : public CityPanel, public ui::IParameterReceiver<E_GamePlayDifficulty> {
 public:
  static void Describe(Fields<BoosterSelectPanel_Pavlune>& f);

  void InputParameter(E_GamePlayDifficulty difficulty) override { _gamePlayDifficulty = difficulty; }
  void OnCloseButtonClicked() { CloseOnce(); }
  void OnPlayButtonClicked();

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;

  Ref<Image> bannerImage;
  Ref<Image> panelBackgroundImage;
  Ref<Image> playButtonImage;
  Ref<Image> detailAreaImage;
  Ref<Button> closeButton;
  Ref<Button> playButton;
  Ref<Text> titleText;
  Ref<Text> descriptionText;
  Ref<BoosterSelection_Pavlune> lightningSelection;
  Ref<BoosterSelection_Pavlune> extraTimeSelection;
  E_GamePlayDifficulty _gamePlayDifficulty = E_GamePlayDifficulty::Normal;
};

// The theme of the results and choices: the description's colour, the title's material and the four pictures.
void ApplyResultTheme(E_GamePlayDifficulty difficulty, const Ref<Text>& description, const Ref<Text>& title,
                      const Ref<Image>& banner, const Ref<Image>& background, const Ref<Image>& detail,
                      const Ref<Image>& mainButton);
// A text of the city's own dictionary (the key itself when it has none), its placeholders filled in, in the order a
// label draws it: a right-to-left language reads from the right.
std::string CityText(const std::string& key, const std::vector<std::string>& args = {});
// "Level 7": the city dictionary's word and the level shown.
std::string LevelTitle(int levelsWon);
// Keeps `title` on the level to be played for as long as `bindings` are kept. The visit's cache holds 0 until its fill
// has read the level, which a slow link may not have done yet, so the title follows the stored level itself. While
// `stays` answers true, a change of the stored level leaves the title as it is.
void FollowLevelTitle(const Ref<Text>& title, Subscriptions& bindings, std::function<bool()> stays = {});

}  // namespace zembrel::pavlune
