#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/assets/bitmap.h"

namespace zembrel {

enum class TextureKind : uint8_t {
  Picture,        // premultiplied RGBA
  DistanceField,  // one byte a texel: the distance to a shape's edge, which lies at 127.5
};

// How many texels a distance field reaches to either side of the edge.
inline constexpr int kDistanceFieldReach = 12;

// Where a picture shows is told in squares of this many texels a side.
inline constexpr int kShownSquare = 8;

struct PixelsAhead;

// Pixels that can be drawn. Holds no graphics resource, so it exists without a window: the renderer makes its own copy
// on first use and frees it when the texture has gone. Always owned by a shared pointer.
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // A premultiplied PNG that is read only when it is first drawn.
  Texture(std::filesystem::path file, int width, int height);
  // Blank pixels, to be filled with Write.
  Texture(TextureKind kind, int width, int height);

  TextureKind Kind() const { return kind; }
  int Width() const { return width; }
  int Height() const { return height; }
  int BytesPerTexel() const { return kind == TextureKind::Picture ? 4 : 1; }

  // Empty unless the pixels are in a file.
  const std::filesystem::path& File() const { return file; }
  // A picture's pixels, from wherever they are. Throws when its file is damaged or not of the texture's size.
  Bitmap ReadPixels() const;
  // The same pixels, but what was read ahead is shared and not copied: a copy of a picture's megabytes is mapped
  // afresh from the system, page by page, which costs more than the copy itself.
  std::shared_ptr<const Bitmap> SharedPixels() const;
  // Which squares of kShownSquare texels hold a texel that is not clear, a row of squares at a time in the order of
  // the pixels' rows. Found on the reading thread by a read ahead and kept when its pixels are let go, so that they
  // are not read again for it; otherwise found from ReadPixels, and throws as it does.
  std::vector<bool> ShownSquares() const;
  // Starts reading the file on a thread of its own, for a picture that is about to be drawn for the first time: while
  // the handle lives, ReadPixels takes what that read, and waits for it if need be. Without a file, nothing is read
  // and the handle is empty. While a renderer holds a whole copy of the pixels (see AddWholeCopy), the handle holds
  // nothing and ReadPixels reads the file.
  std::shared_ptr<const void> ReadAhead() const;
  // A renderer's copy of the pixels at full size, made or deleted. What was read ahead is let go as the copy is made,
  // though its handles live on: the pixels would be held twice, and a read ahead serves only a copy still to be made.
  // The squares where the picture shows are kept.
  void AddWholeCopy() const;
  void RemoveWholeCopy() const;

  // The pixels held in memory, and every area written so far, oldest first.
  std::span<const uint8_t> Bytes() const { return bytes; }
  std::span<const PixelRect> Writes() const { return writes; }
  void Write(PixelRect area, const void* texels);

  // How many textures are alive, for tests that look for what a screen leaves behind.
  static int LiveCount();
  // The most reads ahead held at once since the last call, for tests of how many pages' pixels are held together.
  static int TakeMostReadsAhead();

 private:
  struct Counted {
    Counted();
    Counted(const Counted&);
    Counted& operator=(const Counted&) = default;
    ~Counted();
  };

  // What a read ahead of the file holds, waiting for it if need be; none without one, or if it is not of the size.
  std::shared_ptr<const Bitmap> ReadAheadPixels() const;
  // From the file, or from the bytes held in memory.
  Bitmap ReadAgain() const;

  Counted counted;
  TextureKind kind = TextureKind::Picture;
  int width;
  int height;
  std::filesystem::path file;
  std::vector<uint8_t> bytes;
  std::vector<PixelRect> writes;
  mutable std::mutex aheadLock;
  mutable std::weak_ptr<PixelsAhead> ahead;
  mutable int wholeCopies = 0;             // under aheadLock
  mutable std::vector<bool> shownSquares;  // under aheadLock; empty until a read ahead is let go
};

}  // namespace zembrel
