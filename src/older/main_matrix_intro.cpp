#include "older/main_matrix_intro.h"

#include <fmt/format.h>

#include "engine/async/wait.h"
#include "engine/core/date_time.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"

namespace zembrel::older {
namespace {

constexpr int kOpeningWaitMs = 500;
constexpr float kOvershoot = 1.07f;
constexpr float kReturnSeconds = 0.2f;
constexpr float kSettleSeconds = 0.3f;
constexpr float kTurnSeconds = 0.3f;
constexpr float kGrowSeconds = 0.3f;
constexpr float kShrinkSeconds = 0.1f;
constexpr float kGrowScale = 1.1f;
constexpr float kGatherSeconds = 0.1f;
constexpr float kCardSeconds = 0.2f;
constexpr float kDeckAbove = 15;
constexpr int kRowEndWaitMs = 250;
constexpr int kOutwardEndWaitMs = 200;
constexpr int kCenterCardWaitMs = 50;
constexpr float kLoudRotate = 1.8f;

void PlaySound(const std::string& name, float volume = -1, bool blockRepeat = false) {
  frame::AudioSystem::Its().PlaySound(name, volume, -1, blockRepeat, false);
}

}  // namespace

ZEMBREL_COMPONENT(MainMatrixIntro);

void MainMatrixIntro::Describe(Fields<MainMatrixIntro>& f) {
  f.Add(FIELD(gridSize)).Add(FIELD(middleColumn)).Add(FIELD(centerX)).Add(FIELD(centerY));
}

const std::vector<MainMatrixIntro::Pattern>& MainMatrixIntro::Patterns() {
  static const std::vector<Pattern> patterns = {
      {"Row_BottomToTop_FlyInFromLeft", 100},
      {"Col_RightToLeft_FlyInFromLeft", 100},
      {"Row_BottomToTop_FlyInFromTop", 100},
      {"Block_InToOut_Emerge", 100},
      {"Block_InToOut_Flip", 100},
      {"Block_InToOut_Rotate", 100},
      {"Block_LeftToRightTopToBottom_Emerge", 400},
      {"Block_LeftToRightTopToBottom_Flip", 400},
      {"Block_LeftToRightTopToBottom_Rotate", 400},
      {"Block_LeftToRightTopToBottom_DealingCardFromTop", 200},
      {"Block_InToOut_DealingCardFromCenter", 200},
  };
  return patterns;
}

const std::string& MainMatrixIntro::PatternFor(int r) {
  int sum = 0;
  for (const Pattern& pattern : Patterns()) {
    sum += pattern.weight;
    if (r < sum) return pattern.name;
  }
  return Patterns().back().name;
}

int MainMatrixIntro::HourSeed(std::int64_t unixMillis) {
  return std::stoi(DateTime::FromUnixMillis(unixMillis).ToLocalTime().Format("yyyyMMddHH"));
}

Task<> MainMatrixIntro::BlockAnim() {
  Random& random = Shared<Random>();
  const std::int64_t now = frame::GetTimestampForNow();
  random.Seed(HourSeed(now));
  const std::string pattern = PatternFor(random.Range(0, kWeightTotal));
  co_await Play(pattern);
  // Outside the intro the generator is no longer the hour's.
  random.Seed(static_cast<std::int32_t>(frame::GetTimestampForNow() * 10'000));
}

Task<> MainMatrixIntro::Play(std::string pattern) {
  if (pattern == "Row_BottomToTop_FlyInFromLeft") co_return co_await MoveGroup({-20, 0}, 0, 8, 1, true, true, 80);
  if (pattern == "Col_RightToLeft_FlyInFromLeft") co_return co_await MoveGroup({-20, 0}, 7, -1, -1, true, false, 80);
  if (pattern == "Row_BottomToTop_FlyInFromTop") co_return co_await MoveGroup({0, 30}, 0, 8, 1, false, true, 80);
  if (pattern == "Block_InToOut_Emerge") co_return co_await Zoom_Single_Outward(false, false, 1.0f);
  if (pattern == "Block_InToOut_Flip") co_return co_await Zoom_Single_Outward(false, true, 1.0f);
  if (pattern == "Block_InToOut_Rotate") co_return co_await Zoom_Single_Outward(true, false, 0.4f);
  if (pattern == "Block_LeftToRightTopToBottom_Emerge") co_return co_await Zoom_Single_Row(0.4f, false, false);
  if (pattern == "Block_LeftToRightTopToBottom_Flip") co_return co_await Zoom_Single_Row(0.4f, false, true);
  if (pattern == "Block_LeftToRightTopToBottom_Rotate") co_return co_await Zoom_Single_Row(0.4f, true, false);
  if (pattern == "Block_LeftToRightTopToBottom_DealingCardFromTop") {
    co_return co_await Top_AnimatePokerCards(7, -1, -1, 1.2f);
  }
  if (pattern == "Block_InToOut_DealingCardFromCenter") co_return co_await Center_AnimatePokerCards(500);
}

Ref<Image> MainMatrixIntro::FilledBlock(int x, int y) const {
  if (x < 0 || y < 0 || x >= gridSize || y >= gridSize) return {};
  const Ref<Object> cell = GetObject().Find(fmt::format("{}-{}", x, y));
  if (!cell || cell->ChildCount() == 0) return {};
  const Ref<Image> block = cell->Child(0)->Get<Image>();
  return block && block->GetSprite() ? block : Ref<Image>();
}

std::vector<Ref<Image>> MainMatrixIntro::FilledBlocks() const {
  std::vector<Ref<Image>> blocks;
  for (const Ref<Object>& cell : GetObject().Children()) {
    if (cell->ChildCount() == 0) continue;
    const Ref<Image> block = cell->Child(0)->Get<Image>();
    if (block && block->GetSprite()) blocks.push_back(block);
  }
  return blocks;
}

void MainMatrixIntro::SetItemPos(Vec2 offset) {
  i = 0;
  for (const Ref<Image>& block : FilledBlocks()) {
    block->GetObject().SetWorldPosition(block->GetObject().WorldPosition() + Vec3(offset, 0));
    ++i;
  }
}

void MainMatrixIntro::SetItemScale() {
  i = 0;
  for (const Ref<Image>& block : FilledBlocks()) {
    block->GetObject().SetLocalScale(0);
    ++i;
  }
}

void MainMatrixIntro::MoveItemToTarget(Vec2 targetPos) {
  for (const Ref<Image>& block : FilledBlocks()) {
    TweenWorldPosition(Ref<Object>(&block->GetObject()), Vec3(targetPos, 0), kGatherSeconds);
  }
}

Task<> MainMatrixIntro::MoveGroup(Vec2 offset, int rowStart, int rowEnd, int rowStep, bool isHorizontal, bool isRow,
                                  int waitingTime) {
  SetItemPos(offset);
  co_await DelayMs(kOpeningWaitMs);
  const Vec3 back = isHorizontal ? Vec3(-offset.x, 0, 0) : Vec3(0, -offset.y, 0);
  for (int line = rowStart; line != rowEnd; line += rowStep) {
    bool empty = true;
    for (int k = 0; k < gridSize; ++k) {
      const Ref<Image> block = isRow ? FilledBlock(k, line) : FilledBlock(line, k);
      if (!block) continue;
      empty = false;
      ReturnBlock(block, back).Forget();
    }
    if (empty) continue;
    PlaySound("BlockPopup");
    co_await DelayMs(waitingTime);
  }
}

// Past its cell by 7 % of the way, and back.
Task<> MainMatrixIntro::ReturnBlock(Ref<Image> block, Vec3 offset) {
  const Ref<Object> object(&block->GetObject());
  const Vec3 home = object->WorldPosition() + offset;
  co_await TweenWorldPosition(object, object->WorldPosition() + offset * kOvershoot, kReturnSeconds)
      .SetEase(Ease::OutCirc);
  co_await TweenWorldPosition(object, home, kSettleSeconds).SetEase(Ease::OutCirc);
}

Task<> MainMatrixIntro::ZoomRotateItemOnFind(int col, int row, float totalTime, bool isRotate, bool isFlip) {
  const Ref<Image> block = FilledBlock(col, row);
  if (!block) co_return;
  ZoomBlock(block, isRotate, isFlip).Forget();
  co_await DelayMs(static_cast<int>(totalTime / static_cast<float>(i) * 1000));
}

Task<> MainMatrixIntro::ZoomBlock(Ref<Image> block, bool isRotate, bool isFlip) {
  const Ref<Object> object(&block->GetObject());
  if (isRotate) {
    TweenRotation(object, Vec3(0, 0, 720), kTurnSeconds, Turn::Whole);
  } else if (isFlip) {
    TweenRotation(object, Vec3(0, 360, 0), kTurnSeconds, Turn::Whole);
  }
  if (isFlip) {
    PlaySound("FlipSound_1", -1, true);
  } else if (!isRotate) {
    PlaySound("BubblePopup", -1, true);
  }
  co_await TweenScale(object, kGrowScale, kGrowSeconds);
  co_await TweenScale(object, 1, kShrinkSeconds);
  object->SetLocalRotation(Vec3(0));
}

void MainMatrixIntro::PlayRotateSound() {
  if (Shared<Random>().Range(0, 2) == 0) {
    PlaySound("RotateSound_1");
  } else {
    PlaySound("RotateSound_2", kLoudRotate);
  }
}

Task<> MainMatrixIntro::Zoom_Single_Row(float totalTime, bool isRotate, bool isFlip) {
  SetItemScale();
  co_await DelayMs(kOpeningWaitMs);
  if (isRotate) PlayRotateSound();
  for (int y = gridSize - 1; y >= 0; --y) {
    for (int x = 0; x < gridSize; ++x) co_await ZoomRotateItemOnFind(x, y, totalTime, isRotate, isFlip);
  }
  co_await DelayMs(kRowEndWaitMs);
}

std::vector<std::pair<int, int>> MainMatrixIntro::RingOrder() const {
  std::vector<std::pair<int, int>> order;
  const int cx = centerX;
  const int cy = centerY;
  for (int d = 0; d <= centerX; ++d) {
    for (int x = cx - d; x <= cx + d; ++x) order.emplace_back(x, cy + d);
    for (int y = cy + d - 1; y >= cy - d; --y) order.emplace_back(cx + d, y);
    for (int x = cx + d - 1; x >= cx - d; --x) order.emplace_back(x, cy - d);
    for (int y = cy - d + 1; y <= cy + d; ++y) order.emplace_back(cx - d, y);
  }
  return order;
}

Task<> MainMatrixIntro::Zoom_Single_Outward(bool isRotate, bool isFlip, float totalTime) {
  SetItemScale();
  co_await DelayMs(kOpeningWaitMs);
  if (isRotate) PlayRotateSound();
  for (const auto& [x, y] : RingOrder()) {
    // A corner that the ring walks twice grows again only once it has grown.
    const Ref<Image> block = FilledBlock(x, y);
    const float scale = block ? block->GetObject().LocalScale().x : 0;
    if (scale > 0 && scale != 1) continue;
    co_await ZoomRotateItemOnFind(x, y, totalTime, isRotate, isFlip);
  }
  co_await DelayMs(kOutwardEndWaitMs);
}

Task<> MainMatrixIntro::Top_AnimatePokerCards(int rowStart, int rowEnd, int rowStep, float totalTime) {
  SetItemScale();
  co_await NextFrame();
  const Ref<Object> centre = GetObject().Find(fmt::format("{}-{}", middleColumn, middleColumn));
  if (!centre) co_return;
  const Vec3 deck = centre->WorldPosition() + Vec3(0, kDeckAbove, 0);
  co_await DelayMs(100);
  MoveItemToTarget(Vec2(deck));
  static constexpr const char* kCardSounds[] = {"NewCardMove_1", "NewCardMove_2", "NewCardMove_3", "LaserShot"};
  const char* sound = kCardSounds[Shared<Random>().Range(0, 4)];
  for (int row = rowStart; row != rowEnd; row += rowStep) {
    for (int column = 0; column < gridSize; ++column) {
      const Ref<Image> block = FilledBlock(column, row);
      if (!block) continue;
      block->GetObject().SetLocalScale(1);
      PlaySound(sound);
      DealCard(block, block->GetObject().Parent()).Forget();
      co_await DelayMs(static_cast<int>(totalTime / static_cast<float>(i) * 1000));
    }
  }
}

Task<> MainMatrixIntro::Center_AnimatePokerCards(int waitingTime) {
  SetItemScale();
  const Ref<Object> centre = GetObject().Find(fmt::format("{}-{}", middleColumn, middleColumn));
  if (!centre) co_return;
  co_await DelayMs(waitingTime);
  MoveItemToTarget(Vec2(centre->WorldPosition()));
  static constexpr const char* kCardSounds[] = {"NewCardMove_1", "NewCardMove_2", "NewCardMove_3"};
  const char* sound = kCardSounds[Shared<Random>().Range(0, 3)];
  std::vector<Ref<Image>> dealt;
  for (const auto& [x, y] : RingOrder()) {
    const Ref<Image> block = FilledBlock(x, y);
    if (!block || std::ranges::find(dealt, block) != dealt.end()) continue;
    dealt.push_back(block);
    block->GetObject().SetLocalScale(1);
    PlaySound(sound);
    DealCard(block, block->GetObject().Parent()).Forget();
    co_await DelayMs(kCenterCardWaitMs);
  }
}

// Flies from wherever it is to the middle of its cell.
Task<> MainMatrixIntro::DealCard(Ref<Image> block, Ref<Object> cell) {
  co_await TweenWorldPosition(Ref<Object>(&block->GetObject()), cell->WorldPosition(), kCardSeconds);
}

}  // namespace zembrel::older
