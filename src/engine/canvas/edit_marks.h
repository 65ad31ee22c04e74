#pragma once

#include "engine/canvas/graphic.h"

namespace zembrel {

// Adds the caret and the selection to the label of an input field, and scrolls the label to keep the caret in view.
// The field puts it on the label's object.
class EditMarks : public MeshEffect {
 public:
  // Offsets are UTF-16 units of the label's text.
  struct State {
    bool editing = false;
    bool caretShown = false;
    int caret = 0;
    int begin = 0;  // of the marked range
    int end = 0;
    bool composing = false;  // underlines the range instead of shading it
    Color selectionColor;

    bool operator==(const State&) const = default;
  };

  void Show(const State& value);
  // How far the text is moved from where its layout puts it.
  Vec2 Scroll();
  void Modify(Mesh& mesh) override;
  bool ReadsQuadLines() const override { return true; }

 private:
  State state;
  Vec2 scroll{0};
};

}  // namespace zembrel
