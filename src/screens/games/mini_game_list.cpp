/*
 * Lists the mini-games, each row showing its download, its failure or the player's progress, and
 * starts a game at a tap. A row polls its game on every update until the download is done, then
 * asks once for the game's info. The list keeps two things in the stored settings: the order of
 * the rows, with the last one tapped on top, and a red dot for each game. The dot on the tab
 * follows the rows' dots, so the settings are written before it is worked out again.
 */
#include "screens/games/mini_game_list.h"

#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/scene.h"
#include "screens/games/red_dot_controller.h"
#include "services/localization/localization.h"
#include "services/localization/localization_dictionary.h"
#include "services/minigames/mini_game_manager.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::screens {
namespace {

using RedDots = CrossPromotePageRedDotController;

constexpr auto kOrderKey = "MiniGameOrder";
// Joins the tags into one setting, so a tag must not contain it.
constexpr auto kOrderSeparator = "*";
constexpr float kRowDotInset = 40;

// The setting is 1 while the row's dot is due and 0 once the row has been tapped.
std::string DotKey(const Ref<MiniGameListItem>& item) { return item->Game()->GameTag() + "_RedDot"; }

bool HasDot(const Ref<MiniGameListItem>& item) { return Shared<StoredSettings>().GetInt(DotKey(item)) == 1; }

// Only info that begins with the level prefix is translated, with the rest of it as the argument;
// other text is shown as it stands.
std::string InPlayersLanguage(const std::string& info) {
  constexpr std::string_view kLevel = services::MiniGame::LevelInfo;
  return info.starts_with(kLevel) ? services::Tr("gamesLevel", info.substr(kLevel.size())) : info;
}

}  // namespace

ZEMBREL_COMPONENT(MiniGameListItem);

void MiniGameListItem::Describe(Fields<MiniGameListItem>& f) {
  f.Add(FIELD(transferButton))
      .Add(FIELD(titleText))
      .Add(FIELD(icon))
      .Add(FIELD(poster))
      .Add(FIELD(levelinfo))
      .Add(FIELD(progress))
      .Add(FIELD(progressText))
      .Add(FIELD(failed))
      .Add(FIELD(failedNote));
}

void MiniGameListItem::Init(Ref<services::MiniGame> game) {
  miniGame = game;
  GetObject().SetName(game->GameTag());
  icon->SetSprite(game->icon);
  poster->SetSprite(game->poster);
  titleText->SetText(game->gameNameTitleKey);
  RefreshInfo();
}

void MiniGameListItem::OnCreate() {
  const Ref<services::LocalizationDictionary> dictionary = services::Localization::Instance().Dictionary();
  if (!dictionary) return;
  dictionary->CurrentLanguage().Subscribe(this, [this](const std::string&) {
    // Words the kept info anew without asking the game again; empty means that none has been read
    // yet.
    if (!gameInfo.empty()) levelinfo->SetText(InPlayersLanguage(gameInfo));
  });
  // The info of one account is never left up for the next: the social layer's reload after a change of account reads
  // it again.
  if (const auto root = social::Container::Instance()) {
    root->OnRequireReload().Subscribe(this, [this] {
      if (!gameInfo.empty() && social::User::Id() != infoReader) RefreshInfo();
    });
  }
}

Observable<> MiniGameListItem::OnClick() const { return transferButton->onClick; }

// Shows one of three states: the info once downloaded, the failure note, or else the progress. A
// finished download wins over a failure.
void MiniGameListItem::RefreshInfo() {
  if (!miniGame) return;
  const bool downloaded = miniGame->IsGameDownload();
  const bool isFailed = !downloaded && miniGame->DownloadFailed();
  progress->GetObject().Parent()->SetActive(!downloaded && !isFailed);
  failed->SetActive(isFailed);
  failedNote->SetActive(isFailed);
  // The disk's room is the one cause that the player can mend.
  if (isFailed) {
    failedNote->Get<Text>()->SetTextKey(miniGame->DownloadLacksRoom() ? "gamesDownloadNoRoom" : "gamesDownloadFailed");
  }
  levelinfo->GetObject().SetActive(downloaded);
  if (downloaded) ShowGameInfo().Forget();
}

Task<> MiniGameListItem::ShowGameInfo() {
  // Taken before the wait, during which the account may change: `infoReader` must name the account
  // that the request began under.
  const std::string reader = social::User::Id();
  gameInfo = co_await miniGame->GameInfo();
  infoReader = reader;
  levelinfo->SetText(InPlayersLanguage(gameInfo));
}

void MiniGameListItem::OnUpdate() {
  if (!miniGame || levelinfo->GetObject().IsActive()) return;
  // `failed` serves as the memory of the last state shown, so the row is rebuilt only when the
  // download ends, fails or is tried again.
  if (miniGame->IsGameDownload() || miniGame->DownloadFailed() != failed->IsActive()) return RefreshInfo();
  progress->SetFillAmount(miniGame->DownloadProgress());
  // Rounded down, so 0.999 reads 99% and not yet 100%.
  progressText->SetText(fmt::format("{}%", FloorToInt(miniGame->DownloadProgress() * 100)));
}

ZEMBREL_COMPONENT(MiniGameListView);

void MiniGameListView::Describe(Fields<MiniGameListView>& f) { f.Add(FIELD(row)).Add(FIELD(content)); }

void MiniGameListView::OnCreate() {
  for (const Ref<services::MiniGame>& game : Provided<services::MiniGameManager>().games) {
    const Ref<MiniGameListItem> item = gameList.emplace_back(Instantiate(row, content));
    item->Init(game);
    item->OnClick().Subscribe(this, [this, item] { return ChildOnClick(item); });
  }
  content->SetActive(!gameList.empty());
}

Task<> MiniGameListView::ChildOnClick(Ref<MiniGameListItem> item) {
  const Ref<CanvasGroup> page = Get<CanvasGroup>();
  page->SetInteractable(false);
  // Gives the page back on every way out, whether the game starts, fails to, or only its download
  // begins.
  const Finally reopen([page] { page->SetInteractable(true); });

  // The row moves first because `SaveOrder` reads the order from the rows under `content`.
  // Likewise the dot's setting is cleared before `IsHideAllRedDot` reads it.
  item->GetObject().SetAsFirstSibling();
  SaveOrder();
  RedDots::HideRedDotFor(item->GetObject());
  Shared<StoredSettings>().SetInt(DotKey(item), 0);
  IsHideAllRedDot();

  const std::string tag = item->Game()->GameTag();
  // A download that failed, its row saying so, is tried again, its progress on the row.
  if (!item->Game()->IsGameDownload()) {
    Provided<services::MiniGameManager>().Downloading().Forget();
    co_return;
  }
  try {
    co_await Provided<services::MiniGameManager>().GameInit(item->Game());
  } catch (const std::exception& error) {
    LogError("The game {} could not start: {}", tag, error.what());
    social::Prompt().ShowMsg(services::Tr("gamesStartFailed"));
  }
}

void MiniGameListView::InitRedDot() {
  const Ref<RedDots> dots = Get<RedDots>();
  // Asked once, before the loop, so that all rows get the same answer. On a new day every game's
  // dot is due again, even one tapped before.
  const bool isNewDay = RedDots::TakeNewDay();
  for (const Ref<MiniGameListItem>& item : gameList) {
    if (isNewDay) Shared<StoredSettings>().SetInt(DotKey(item), 1);
    if (HasDot(item)) dots->ShowRedDotOn(item->GetObject(), kRowDotInset);
  }
  // The tab's dot stands for the rows' dots. Shown whatever they are, it would flash up each time the home comes back.
  if (std::ranges::any_of(gameList, HasDot)) dots->ShowRedDotOnBottomUI().Forget();
  IsHideAllRedDot();
}

void MiniGameListView::IsHideAllRedDot() {
  // One row with its dot still due is enough to keep the tab's dot.
  if (std::ranges::none_of(gameList, HasDot)) Get<RedDots>()->HideRedDotForBottomUI().Forget();
}

void MiniGameListView::SetOrder() {
  std::vector<std::string> tags = Split(Shared<StoredSettings>().GetString(kOrderKey), kOrderSeparator);
  // Each row found is put on top, so the tags are taken from last to first. With rows A, B, C, D
  // and a saved "B*A*C", moving C, then A, then B gives B, A, C, D: a game without a saved place
  // stays below, and a saved tag without a row is passed over.
  std::ranges::reverse(tags);
  for (const std::string& tag : tags) {
    for (const Ref<MiniGameListItem>& item : gameList) {
      if (item->Game()->GameTag() == tag) item->GetObject().SetAsFirstSibling();
    }
  }
}

void MiniGameListView::SaveOrder() const {
  std::vector<std::string> tags;
  // Read from the children of `content`, since `gameList` keeps the order in which the rows were
  // made.
  for (const auto& item : content->GetAllInChildren<MiniGameListItem>()) tags.push_back(item->Game()->GameTag());
  Shared<StoredSettings>().SetString(kOrderKey, Join(tags, kOrderSeparator));
}

}  // namespace zembrel::screens
