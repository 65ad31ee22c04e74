#include "engine/assets/texture.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "engine/core/errors.h"

namespace zembrel {

namespace {
// Textures are made on loading threads too.
std::atomic<int> liveTextures = 0;
std::atomic<int> readsAhead = 0;
std::atomic<int> mostReadsAhead = 0;

std::vector<bool> SquaresShown(const Bitmap& pixels) {
  const int columns = (pixels.width + kShownSquare - 1) / kShownSquare;
  const int rows = (pixels.height + kShownSquare - 1) / kShownSquare;
  std::vector<bool> shown(static_cast<size_t>(columns) * rows, false);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const Rgba8 texel = pixels.At(x, y);
      if (texel.r != 0 || texel.g != 0 || texel.b != 0 || texel.a != 0) {
        shown[(y / kShownSquare) * columns + x / kShownSquare] = true;
      }
    }
  }
  return shown;
}
}  // namespace

struct ReadAheadResult {
  Bitmap pixels;
  std::vector<bool> shown;
};

Texture::Counted::Counted() { ++liveTextures; }
Texture::Counted::Counted(const Counted&) { ++liveTextures; }
Texture::Counted::~Counted() { --liveTextures; }
int Texture::LiveCount() { return liveTextures; }
int Texture::TakeMostReadsAhead() { return mostReadsAhead.exchange(readsAhead); }

Texture::Texture(std::filesystem::path file, int width, int height)
    : width(width), height(height), file(std::move(file)) {}

Texture::Texture(TextureKind kind, int width, int height)
    : kind(kind), width(width), height(height), bytes(static_cast<size_t>(width) * height * BytesPerTexel()) {}

// Read and let go under the texture's lock while the texture can reach it: the pixels go when a renderer copies the
// texture whole.
struct PixelsAhead {
  explicit PixelsAhead(std::shared_future<ReadAheadResult> read) : pixels(std::move(read)) {
    if (!pixels.valid()) return;
    const int held = ++readsAhead;
    for (int most = mostReadsAhead; most < held && !mostReadsAhead.compare_exchange_weak(most, held);) {
    }
  }
  PixelsAhead(const PixelsAhead&) = delete;
  PixelsAhead& operator=(const PixelsAhead&) = delete;
  ~PixelsAhead() { LetGo(); }

  void LetGo() {
    if (!pixels.valid()) return;
    pixels = {};
    --readsAhead;
  }

  std::shared_future<ReadAheadResult> pixels;  // none once let go, or when there was nothing to read
};

std::shared_ptr<const void> Texture::ReadAhead() const {
  if (file.empty()) return nullptr;
  const std::scoped_lock lock(aheadLock);
  std::shared_ptr<PixelsAhead> reading = ahead.lock();
  // While a copy is held, a read let go is not made again; once the copies are gone, the file is read anew.
  if (reading && (reading->pixels.valid() || wholeCopies > 0)) return reading;
  if (wholeCopies > 0) {
    reading = std::make_shared<PixelsAhead>(std::shared_future<ReadAheadResult>());
  } else {
    // A task's future, unlike one of std::async, lets go without waiting for the read.
    std::packaged_task<ReadAheadResult()> read([path = file] {
      Bitmap pixels = LoadPng(path);
      std::vector<bool> shown = SquaresShown(pixels);
      return ReadAheadResult{std::move(pixels), std::move(shown)};
    });
    reading = std::make_shared<PixelsAhead>(read.get_future().share());
    std::thread(std::move(read)).detach();
  }
  ahead = reading;
  return reading;
}

void Texture::AddWholeCopy() const {
  const std::scoped_lock lock(aheadLock);
  ++wholeCopies;
  const std::shared_ptr<PixelsAhead> reading = ahead.lock();
  if (!reading || !reading->pixels.valid()) return;
  // Where the picture shows is kept from a read that is done and of the texture's size.
  if (reading->pixels.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    try {
      const ReadAheadResult& read = reading->pixels.get();
      if (read.pixels.width == width && read.pixels.height == height) shownSquares = read.shown;
    } catch (const std::exception&) {
      // Nothing to keep: finding the squares reads the file and reports it.
    }
  }
  reading->LetGo();
}

void Texture::RemoveWholeCopy() const {
  const std::scoped_lock lock(aheadLock);
  --wholeCopies;
}

Bitmap Texture::ReadPixels() const {
  if (const std::shared_ptr<const Bitmap> read = ReadAheadPixels()) return *read;
  return ReadAgain();
}

std::shared_ptr<const Bitmap> Texture::SharedPixels() const {
  if (std::shared_ptr<const Bitmap> read = ReadAheadPixels()) return read;
  return std::make_shared<const Bitmap>(ReadAgain());
}

std::vector<bool> Texture::ShownSquares() const {
  {
    const std::scoped_lock lock(aheadLock);
    if (!shownSquares.empty()) return shownSquares;
  }
  return SquaresShown(ReadPixels());
}

std::shared_ptr<const Bitmap> Texture::ReadAheadPixels() const {
  std::shared_future<ReadAheadResult> pixels;
  {
    const std::scoped_lock lock(aheadLock);
    if (const std::shared_ptr<const PixelsAhead> reading = ahead.lock()) pixels = reading->pixels;
  }
  if (!pixels.valid()) return nullptr;
  // What shares the pixels keeps the read's result but not the read, whose handles alone keep the file from being
  // read again.
  const auto result = std::make_shared<const std::shared_future<ReadAheadResult>>(std::move(pixels));
  const Bitmap& bitmap = result->get().pixels;
  if (bitmap.width != width || bitmap.height != height) return nullptr;
  return {result, &bitmap};
}

Bitmap Texture::ReadAgain() const {
  if (file.empty()) {
    Bitmap bitmap(width, height);
    std::memcpy(bitmap.pixels.data(), bytes.data(), bytes.size());
    return bitmap;
  }
  Bitmap bitmap = LoadPng(file);
  if (bitmap.width != width || bitmap.height != height) {
    throw Error(fmt::format("{} is {}x{} but its atlas says {}x{}; bake the assets again", file.string(), bitmap.width,
                            bitmap.height, width, height));
  }
  return bitmap;
}

void Texture::Write(PixelRect area, const void* texels) {
  const size_t rowBytes = static_cast<size_t>(area.width) * BytesPerTexel();
  for (int row = 0; row < area.height; ++row) {
    const size_t start = (static_cast<size_t>(area.y + row) * width + area.x) * BytesPerTexel();
    std::memcpy(&bytes[start], static_cast<const uint8_t*>(texels) + row * rowBytes, rowBytes);
  }
  writes.push_back(area);
}

}  // namespace zembrel
