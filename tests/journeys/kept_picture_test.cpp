#include "engine/render/kept_picture.h"

#include <epoxy/gl.h>

#include "engine/render/offscreen_context.h"
#include "engine/render/renderer.h"
#include "engine/view/pass.h"
#include "headless/gestures.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

// The window's default size.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// A framebuffer that keeps its picture, as the window's does.
class KeptFramebuffer {
 public:
  KeptFramebuffer() {
    glGenRenderbuffers(2, storage.data());
    glBindRenderbuffer(GL_RENDERBUFFER, storage[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, storage[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer);
    Bind();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, storage[1]);
  }
  KeptFramebuffer(const KeptFramebuffer&) = delete;
  KeptFramebuffer& operator=(const KeptFramebuffer&) = delete;
  ~KeptFramebuffer() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, storage.data());
  }

  void Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }

  // From the top row down.
  Bitmap Read() const {
    Bind();
    Bitmap picture(kWidth, kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    for (int y = 0; y < kHeight / 2; ++y) {
      std::swap_ranges(&picture.At(0, y), &picture.At(0, y) + kWidth, &picture.At(0, kHeight - 1 - y));
    }
    return picture;
  }

 private:
  unsigned framebuffer = 0;
  std::array<unsigned, 2> storage{};
};

// The window's picture, drawn again only where frames differ, against each frame drawn whole.
class KeptPictureJourney : public ScreensTest {
 protected:
  // Plays that many frames, each drawn as the window draws it, and fails at the first whose picture differs.
  void Play(const std::string& what, double seconds) {
    for (int frame = 0; frame < seconds * headless::HeadlessHost::kFramesPerSecond && !HasFatalFailure(); ++frame) {
      PlayFrame(what, frame);
    }
  }

  // Plays on as `Play` does until the button can be tapped, and taps it.
  void TapWhenReady(const std::string& path) {
    const auto ready = [&] {
      return std::ranges::any_of(headless::Matches(path),
                                 [](const auto& match) { return headless::IsTappable(*match.object); });
    };
    for (int frame = 0; !ready() && !HasFatalFailure(); ++frame) {
      ASSERT_LT(frame, 10 * headless::HeadlessHost::kFramesPerSecond) << path << " never took a tap";
      PlayFrame("waiting for " + path, frame);
    }
    TryTap(path);
  }

  void PlayFrame(const std::string& what, int frame) {
    Frames();
    if (!picture.Draw(renderer, BuildFrame(), {kWidth, kHeight}, /*inPlace=*/true)) return;
    ++drawn;
    const Bitmap kept = window.Read();
    const Bitmap whole = renderer.Capture(*picture.Shown(), kWidth, kHeight);
    std::optional<Rect> wrong;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba8 a = kept.At(x, y);
        const Rgba8 b = whole.At(x, y);
        if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
        const Rect pixel(Vec2(x, y), Vec2(1));
        wrong = wrong ? Rect::FromCorners(glm::min(wrong->min, pixel.min), glm::max(wrong->Max(), pixel.Max())) : pixel;
      }
    }
    window.Bind();
    ASSERT_FALSE(wrong) << what << ", frame " << frame << ": pixels differ from " << wrong->min.x << ", "
                        << wrong->min.y << " to " << wrong->Max().x << ", " << wrong->Max().y;
  }

  OffscreenContext context;
  Renderer renderer;
  KeptFramebuffer window;
  KeptPicture picture;
  int drawn = 0;
};

TEST_F(KeptPictureJourney, LooksAsEachFrameDrawnWholeAndDrawsNothingWhereNothingMoves) {
  Launch();
  Until("HomePanel");
  // The title's pieces float, the pager turns, is flicked and turns back, two panels open over the home screen, stay a
  // while and close, and a game begins.
  Play("the home screen", 3);
  ASSERT_GT(drawn, 0);
  TapWhenReady("MenuBar/3");
  Play("the pager turned to the games", 1);
  TapWhenReady("MenuBar/1");
  Play("the pager turned back", 1);
  // Its frames under the finger go unseen; those that follow a flick, as it coasts and settles, are drawn.
  headless::Flick(GetHost(), {850, 1000}, {350, 1000});
  Play("the pager after a flick", 1);
  TapWhenReady("MenuBar/1");
  Play("the pager turned back again", 1);
  TapWhenReady("StartPage/Settings");
  Play("the settings opening", 1);
  TapWhenReady("Language");
  Play("the languages opening", 1);
  EXPECT_EQ(Top(), "LanguagePanel");
  // Where nothing moves, nothing is drawn.
  const int drawnBefore = drawn;
  Play("the languages shown", 1);
  EXPECT_EQ(drawn, drawnBefore);
  TapWhenReady("Back");
  Play("the languages closing", 1);
  EXPECT_EQ(Top(), "HomeSettingPanel");
  TapWhenReady("Close");
  Play("the settings closing", 1);
  // A game: its board, the tray, drops, clears and the score.
  TapWhenReady("Classic");
  Play("a game opening", 2);
  ASSERT_EQ(Top(), "GameplayPanel");
  for (int drop = 0; drop < 3 && !HasFatalFailure(); ++drop) {
    Drive("autoplay 1");
    Play("a game after a drop", 1.5);
  }
}

// A 3D scene draws again only around the meshes that move: the animals of Droviq's first level call while the rest of
// the pile lies still.
TEST_F(KeptPictureJourney, LooksAsEachFrameDrawnWholeWhileTheAnimalsIdleInTheStillPile) {
  Launch();
  Until("HomePanel");
  TapWhenReady("MenuBar/3");
  Play("the pager turned to the games", 1);
  TapWhenReady("MiniGames/droviq");
  Until("Droviq_HomePanel");
  TapWhenReady("Droviq_HomePanel/Play");
  TapWhenReady("BoosterSelectPanel/Window/Play");
  Play("the level starting", 3);
  const int drawnBefore = drawn;
  Play("the level at rest, the animals idling", 7);
  EXPECT_GT(drawn, drawnBefore);
}

}  // namespace
}  // namespace zembrel::test
