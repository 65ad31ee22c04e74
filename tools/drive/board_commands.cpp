#include "drive/board_commands.h"

#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/navigation.h"
#include "engine/canvas/camera.h"
#include "engine/scene/field_types.h"
#include "engine/scene/world.h"
#include "frame/ui_frame.h"
#include "headless/gestures.h"
#include "headless/screen.h"
#include "older/drag_rule.h"
#include "older/panel_game.h"
#include "puzzle/play/piece_drag.h"
#include "puzzle/rules/auto_player.h"

namespace zembrel::drive {
namespace {

using headless::HeadlessHost;
using puzzle::GameSession;

// The names of the buttons that lead from an ad, a result screen or a menu back to the board, the likeliest first.
constexpr std::array kOnwardButtons = {"Continue", "Next",    "NextLevel", "Retry", "Close",
                                       "OK",       "Classic", "Play",      "Back",  "MenuBar/1"};

template <class T>
Ref<T> OfPlayScreen() {
  const Ref<T> part = World::Current().FindComponent<T>();
  if (!part) throw InvalidOperation("the play screen is not open");
  return part;
}

Object& SlotObject(int slot) { return OfPlayScreen<puzzle::Tray>()->Slot(slot).GetObject(); }

// The older build's play screen, when it is the one that is shown.
Ref<older::PanelGame> OlderPlayScreen() {
  const Ref<older::PanelGame> screen = older::PanelGame::Its();
  return screen && screen->GetObject().IsActiveInHierarchy() ? screen : Ref<older::PanelGame>();
}

// A piece's cells from its lowest-x, then lowest-y cell, which is where a drop puts it.
puzzle::CellList FromLowest(puzzle::CellList cells) {
  std::ranges::sort(cells);
  for (size_t i = cells.size(); i-- > 0;) cells[i] = cells[i] - cells.front();
  return cells;
}

Json OlderBoard(const older::PanelGame& screen) {
  std::vector<std::string> rows(older::kMainLen);
  for (int y = 0; y < older::kMainLen; ++y) {
    for (int x = 0; x < older::kMainLen; ++x) rows[y] += screen.Board()[puzzle::Cell{x, y}].occupied ? '#' : '.';
  }
  Json tray = Json::array();
  for (const older::BottomMatrixData& slot : screen.Trays()) {
    Json& cells = tray.emplace_back(Json::array());
    if (slot.used) continue;
    for (puzzle::Cell cell : FromLowest(slot.shape)) cells.push_back({cell.x, cell.y});
  }
  return {{"rows", rows},
          {"tray", tray},
          {"score", screen.Data().normalScore},
          {"combo", screen.Data().combo},
          {"ready", IsBoardReady()}};
}

// A move names the cell that the piece's lowest cell takes (the cell that the older board snaps); the older board's own
// calls name where the piece's first cell goes.
puzzle::Cell OlderAnchorFor(const older::PanelGame& screen, int slot, puzzle::Cell lowestAt) {
  const older::Shape& shape = screen.Trays()[slot].shape;
  return lowestAt + (shape.front() - older::DragAnchor(shape));
}

template <auto Gesture>
void DragOlderPiece(HeadlessHost& host, const older::PanelGame& screen, int slot, puzzle::Cell anchor) {
  Gesture(host, ScreenPosition(*screen.TrayHandle(slot)), screen.FingerToPlace(slot, anchor));
}

// The placement that clears most lines, the first of them if several do.
std::optional<std::pair<int, puzzle::Cell>> ChooseOlderMove(const older::PanelGame& screen, bool badly) {
  std::optional<std::pair<int, puzzle::Cell>> best;
  int bestLines = -1;
  for (int slot = 0; slot < older::kTraySlots; ++slot) {
    for (int x = 0; x < older::kMainLen; ++x) {
      for (int y = 0; y < older::kMainLen; ++y) {
        if (!screen.CanPlace(slot, {x, y})) continue;
        puzzle::BoardMask mask = older::MaskOf(screen.Board());
        const auto cells = older::LandingCells(screen.Trays()[slot].shape, screen.Board(), {x, y});
        for (puzzle::Cell cell : *cells) mask |= puzzle::MaskOf(cell);
        const int lines = puzzle::FindFullLines(mask).Count();
        if (badly ? (bestLines < 0 || lines < bestLines) : lines > bestLines) {
          bestLines = lines;
          best = {slot, {x, y}};
        }
      }
    }
  }
  return best;
}

Json Board(const Call&) {
  if (const Ref<older::PanelGame> older = OlderPlayScreen()) return OlderBoard(*older);
  const puzzle::Game& game = OfPlayScreen<GameSession>()->game;
  std::vector<std::string> rows(puzzle::kBoardSize);
  for (const puzzle::MatrixBlock& block : game.board) rows[block.y] += block.occupied ? '#' : '.';

  Json tray = Json::array();
  for (const puzzle::BottomMatrixData& slot : game.tray) {
    puzzle::CellList piece = puzzle::ToBoardForm(slot.shape);
    std::ranges::sort(piece);
    Json& cells = tray.emplace_back(Json::array());
    for (puzzle::Cell cell : piece) cells.push_back({cell.x, cell.y});
  }
  return {{"rows", rows},
          {"tray", tray},
          {"score", game.gameData.normalScore},
          {"combo", game.gameData.combo},
          {"ready", IsBoardReady()}};
}

template <auto Gesture>
void DragPiece(HeadlessHost& host, puzzle::Move move) {
  const Vec2 from = ScreenPosition(SlotObject(move.slot));
  Gesture(host, from, from + OfPlayScreen<puzzle::PieceDrag>()->FingerTravel(move));
}

// A move that does not fit is dragged all the same, and the piece goes back as it would for a player.
template <auto Gesture>
Json MovePiece(const Call& call) {
  const puzzle::Move move = {call.Int(0), {call.Int(1), call.Int(2)}};
  if (move.slot < 0 || move.slot >= puzzle::kTraySlots) throw InvalidArgument("the slots are 0, 1 and 2");
  if (!puzzle::OnBoard(move.at)) throw InvalidArgument("X and Y run from 0 to 7");
  if (!call.host.RunUntil(IsBoardReady)) throw TimedOut("no piece can be dragged");
  if (const Ref<older::PanelGame> older = OlderPlayScreen()) {
    if (older->Trays()[move.slot].used) throw InvalidOperation("that slot is empty");
    DragOlderPiece<Gesture>(call.host, *older, move.slot, OlderAnchorFor(*older, move.slot, move.at));
    return Board(call);
  }
  if (OfPlayScreen<GameSession>()->game.tray[move.slot].used) throw InvalidOperation("that slot is empty");
  DragPiece<Gesture>(call.host, move);
  return Board(call);
}

// A little off its cells, as a hand would: dead on, the piece hides its own preview.
void HoldAskew(HeadlessHost& host, Vec2 from, Vec2 to) {
  constexpr Vec2 kAskew = {30, -26};
  headless::Hold(host, from, to + kAskew);
}

Json LetGo(const Call& call) {
  headless::LetGo(call.host);
  return Board(call);
}

// An offer of a revive is left to run out. The older board deals and clears by itself; its own Back would leave a daily
// level, so it is given the time for that first.
void GetBackToTheBoard(HeadlessHost& host) {
  constexpr double kOlderBoardSeconds = 5;
  if (const Ref<older::PanelGame> older = OlderPlayScreen(); older && !older->Data().isEnd) {
    if (host.RunUntil(IsBoardReady, kOlderBoardSeconds)) return;
  }
  TapAlong(host, kOnwardButtons, IsBoardReady, "the board");
}

Json Autoplay(const Call& call) {
  for (int drop = 0; drop < call.Int(0); ++drop) {
    GetBackToTheBoard(call.host);
    PlayOneMove(call.host, /*badly=*/false);
  }
  return Board(call);
}

bool ClearsLines(puzzle::Game trial, puzzle::Move move) {
  return puzzle::FindFullLines(puzzle::MaskOf(puzzle::Drop(trial, move).boardAtDrop)).Count() > 0;
}

// The first move that clears nothing, or a good one if they all do.
puzzle::Move ChooseBadMove(const puzzle::Game& game) {
  for (int slot = 0; slot < puzzle::kTraySlots; ++slot) {
    if (game.tray[slot].used) continue;
    for (const puzzle::MatrixBlock& block : game.board) {
      const puzzle::Move move = {slot, {block.x, block.y}};
      if (puzzle::LandingCells(game, move) && !ClearsLines(game, move)) return move;
    }
  }
  return puzzle::ChooseMove(game).value();
}

Json PlayOut(const Call& call) {
  const bool badly = IndexOfName(call.Text(0), "well badly") == 1;
  GetBackToTheBoard(call.host);
  if (const Ref<older::PanelGame> older = OlderPlayScreen()) {
    while (!older->Data().isEnd) {
      PlayOneMove(call.host, badly);
      if (!call.host.RunUntil([&] { return older->Data().isEnd || IsBoardReady(); })) {
        throw TimedOut("no piece can be dragged");
      }
    }
    return Board(call);
  }
  const Ref<GameSession> session = OfPlayScreen<GameSession>();
  const puzzle::Game& game = session->game;
  const auto isOver = [&] { return puzzle::IsWon(game) || (!game.IsTrayEmpty() && puzzle::CheckDead(game)); };
  while (!isOver()) {
    PlayOneMove(call.host, badly);
    if (!call.host.RunUntil([&] { return isOver() || IsBoardReady(); })) throw TimedOut("no piece can be dragged");
  }
  return Board(call);
}

}  // namespace

bool IsBoardReady() {
  if (const Ref<older::PanelGame> older = OlderPlayScreen()) {
    // Its trays take drags, not taps: it is ready while no other screen stands over it.
    const auto& groups = frame::UiFrame::UiStack();
    const bool onTop = !groups.empty() && groups.back() == Ref<Object>(&older->GetObject());
    return older->IsReady() && (onTop || groups.empty());
  }
  const Ref<GameSession> session = World::Current().FindComponent<GameSession>();
  return session && session->CanDrag() && !session->game.IsTrayEmpty() && headless::IsTappable(SlotObject(0));
}

void PlayOneMove(HeadlessHost& host, bool badly) {
  if (const Ref<older::PanelGame> older = OlderPlayScreen()) {
    const auto move = ChooseOlderMove(*older, badly);
    if (!move) throw InvalidOperation("no offered piece fits");
    DragOlderPiece<headless::Flick>(host, *older, move->first, move->second);
    return;
  }
  const puzzle::Game& game = OfPlayScreen<GameSession>()->game;
  DragPiece<headless::Flick>(host, badly ? ChooseBadMove(game) : puzzle::ChooseMove(game).value());
}

std::vector<Command> BoardCommands() {
  return {
      {"board", "", "the board, the tray, the score and the combo, and whether a piece can be dragged", Board},
      {"drop", "SLOT X Y", "drags that piece so that its lowest-x, then lowest-y cell lands on X, Y",
       MovePiece<headless::Flick>},
      {"hold", "SLOT X Y", "the same, but keeps hold of the piece", MovePiece<HoldAskew>},
      {"release", "", "lets go of a held piece", LetGo},
      {"autoplay", "DROPS", "plays good moves, through ads and result screens", Autoplay},
      {"playout", "well|badly", "plays on until the level is won or no piece fits", PlayOut},
  };
}

}  // namespace zembrel::drive
