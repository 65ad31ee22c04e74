#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/life_cycle.h"
#include "frame/records.h"

namespace zembrel {
class Image;
}

namespace zembrel::frame {

// Numbers and words drawn as sprites. Glyphs are registered per font type ("Default" when none is given) and, where
// they differ, per language; a lookup takes the current language's glyph first.
class SpriteFont : public Singleton<SpriteFont> {
 public:
  void RegFontSprite(const std::string& type, const std::string& str, const ShowingSpriteInfo& spriteFontInfo,
                     const std::string& langType = {});
  const ShowingSpriteInfo* GetFontSprite(const std::string& type, const std::string& str) const;

  // A row of the glyphs under `parent`: layout 0 centres it, -1 ends it at the parent's right edge, anything else
  // starts it at the left edge; then it moves by `offset`. Every glyph must exist.
  Ref<Object> ShowSpriteFonts(Object& parent, int layout, Vec2 offset, float sizeFactor,
                              const std::vector<std::pair<std::string, std::string>>& typeStrs) const;
  Ref<Object> ShowSpriteFonts(Object& parent, int layout, Vec2 offset, float sizeFactor,
                              const std::vector<ShowingSpriteInfo>& spriteInfos) const;
  // One glyph per character.
  Ref<Object> ShowSpriteFonts(Object& parent, int layout, Vec2 offset, float sizeFactor, const std::string& type,
                              const std::string& sentence) const;

 protected:
  void Init() override {}
  void RefreshSingleton() override {}

 private:
  std::map<std::string, std::map<std::string, ShowingSpriteInfo>, std::less<>> stringSprites;
};

// The row itself (ui/sprite_rows.h).
using ui::ShowUiSprites;

// A full-screen black image above all the UI, faded in and out between screens. A new fade cancels a running one,
// which leaves the colour where it was.
class BlackCover : public Singleton<BlackCover> {
 public:
  // A negative time leaves that part out; 0 does it at once.
  void ClearToBlackToClear(float toBlackTime = 0.2f, float stayBlackTime = 0.1f, float toClearTime = 0.2f);
  void ToBlack(float toBlackTime = 0.2f) { ClearToBlackToClear(toBlackTime, -1, -1); }
  void ToClear(float toClearTime = 0.2f) { ClearToBlackToClear(-1, -1, toClearTime); }
  void BlackToClear(float toClearTime = 0.2f) { ClearToBlackToClear(0, 0, toClearTime); }

  Ref<Image> img;

 protected:
  void Init() override { CreateImg(); }
  void RefreshSingleton() override {}

 private:
  void CreateImg();
};

// A bar that fills from its left end, which stays where it was at its first use.
class ImgFill : public MyMono {
 public:
  static void Describe(Fields<ImgFill>& f);

  void SetFillAmount(float ratio);
  Vec2 GetRightPointLocalPos();

  int fixType = -1;

 protected:
  void Init() override;

 private:
  float originLocalX = 0;
  float originWidth = 0;
};

}  // namespace zembrel::frame
