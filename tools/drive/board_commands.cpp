#include "drive/board_commands.h"

#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/navigation.h"
#include "engine/canvas/camera.h"
#include "engine/scene/field_types.h"
#include "engine/scene/world.h"
#include "headless/gestures.h"
#include "headless/screen.h"
#include "puzzle/play/piece_drag.h"
#include "puzzle/rules/auto_player.h"

namespace zembrel::drive {
namespace {

using headless::HeadlessHost;
using puzzle::GameSession;

// The names of the buttons that lead from an ad, a result screen or a menu back to the board, the likeliest first.
constexpr std::array kOnwardButtons = {"Continue", "Next", "Retry", "Close",    "OK",
                                       "Classic",  "Play", "Back",  "MenuBar/1"};

template <class T>
Ref<T> OfPlayScreen() {
  const Ref<T> part = World::Current().FindComponent<T>();
  if (!part) throw InvalidOperation("the play screen is not open");
  return part;
}

Object& SlotObject(int slot) { return OfPlayScreen<puzzle::Tray>()->Slot(slot).GetObject(); }

Json Board(const Call&) {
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

// An offer of a revive is left to run out.
void GetBackToTheBoard(HeadlessHost& host) { TapAlong(host, kOnwardButtons, IsBoardReady, "the board"); }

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
  const Ref<GameSession> session = World::Current().FindComponent<GameSession>();
  return session && session->CanDrag() && !session->game.IsTrayEmpty() && headless::IsTappable(SlotObject(0));
}

void PlayOneMove(HeadlessHost& host, bool badly) {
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
