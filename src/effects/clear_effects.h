#pragma once

#include "effects/board/board_view.h"
#include "engine/canvas/pages_ahead.h"
#include "shell/art/piece_colored.h"

namespace zembrel::effects {

// What plays along a cleared line: the template "EliminateRow_<theme>" or "EliminateCol_<theme>", as its child.
// Before that, a line glows for as long as the previewed drop would clear it.
//
// Fields: board, vfxWidthForEliminate (the width of the board that the templates are drawn for), and the templates
// rowPreview and columnPreview.
class ClearEffects : public Component {
 public:
  static void Describe(Fields<ClearEffects>& f);

  // Along column `idx` (`isX`) or row `idx`, with the theme's sound if it has one. Throws `KeyNotFound` for a theme
  // without templates.
  void ShowEliminateAnimFor(bool isX, int idx, const std::string& blockType, const std::string& theme);
  // Starts reading the pictures of that clear before it is shown, so that the frame that shows it has them at hand.
  // They are kept until the next call, or until they are let go.
  void ReadAheadFor(const std::string& blockType, const std::string& theme);
  void LetGoOfReadAhead() { readingAhead.LetGo(); }

  // Takes every line's effect and glow off the screen at once, for a new game.
  void Reset();

 private:
  void OnCreate() override;
  void ShowPreview(const PreviewedLines& preview);
  Ref<Object> SpawnAlong(const Ref<Object>& original, bool isX, int idx, const std::string& blockType);

  Ref<BoardView> board;
  float vfxWidthForEliminate = 900;
  Ref<Object> rowPreview;
  Ref<Object> columnPreview;
  std::vector<Ref<Object>> glowing;
  PagesAhead readingAhead;
};

using shell::PieceColored;

}  // namespace zembrel::effects
