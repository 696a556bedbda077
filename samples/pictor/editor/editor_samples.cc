#include "samples/pictor/editor/editor_samples.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace samples {
namespace {

// Components from 0 to 1.
using Color = std::array<float, 3>;

struct Paint {
  Color color = {};
  float alpha = 1;
};

Color Mix(const Color& from, const Color& to, float share) {
  share = std::clamp(share, 0.0f, 1.0f);
  Color mixed;
  for (int c = 0; c < 3; ++c) mixed[c] = from[c] + (to[c] - from[c]) * share;
  return mixed;
}

template <typename Painter>
RgbaImage Draw(int width, int height, Painter paint_at) {
  RgbaImage image = {width, height};
  image.pixels.reserve(size_t{4} * width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto [color, alpha] = paint_at(x, y);
      for (const float value : {color[0], color[1], color[2], alpha}) {
        image.pixels.push_back(static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f));
      }
    }
  }
  return image;
}

// A look at half its intensity.
struct Grade {
  float saturation;
  float contrast;
  Color shadow_tint;
  Color highlight_tint;
};

constexpr Grade kGrades[kLookCount] = {
    {1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}},
    {1.1f, 0.2f, {0.06f, 0, -0.02f}, {0.10f, -0.02f, -0.06f}},
    {0.8f, 0.4f, {0.08f, -0.02f, -0.02f}, {0.03f, 0, -0.03f}},
    {1.2f, -0.2f, {0.10f, 0.02f, 0.05f}, {0.08f, -0.03f, 0}},
    {1.0f, 0.1f, {0.02f, 0, -0.05f}, {0.10f, 0.04f, -0.10f}},
    {1.2f, 0.3f, {-0.05f, 0.02f, 0.05f}, {0.10f, 0.02f, -0.08f}},
    {1.0f, 0.2f, {0.05f, -0.04f, 0.10f}, {0.04f, -0.04f, 0.06f}},
    {0.7f, 0.3f, {-0.02f, -0.02f, 0.08f}, {0, 0, 0.04f}},
    {1.1f, 0.0f, {-0.04f, 0, 0.08f}, {-0.08f, 0, 0.08f}},
    {1.3f, -0.3f, {0, 0.03f, 0.14f}, {0, 0, 0}},
    {1.1f, 0.1f, {0, 0.04f, -0.04f}, {0.02f, 0.08f, -0.08f}},
    {0.8f, 0.4f, {-0.06f, 0.04f, -0.01f}, {-0.06f, 0.02f, -0.03f}},
    {1.0f, -0.1f, {-0.05f, 0.06f, 0.07f}, {-0.10f, 0.05f, 0.06f}},
    {0.0f, 0.5f, {0, 0, 0}, {0, 0, 0}},
    {0.0f, -0.4f, {0.05f, 0.05f, 0.05f}, {0, 0, 0}},
};

Color Graded(const Color& color, const Grade& grade, float amount) {
  const float luma = 0.3f * color[0] + 0.59f * color[1] + 0.11f * color[2];
  const float toned = luma + amount * grade.contrast * (luma * luma * (3 - 2 * luma) - luma);
  const float saturation = std::pow(grade.saturation, amount);
  Color graded = Mix(grade.shadow_tint, grade.highlight_tint, luma);
  for (int c = 0; c < 3; ++c)
    graded[c] = toned + (color[c] - luma) * saturation + graded[c] * amount;
  return graded;
}

// x runs from -1 to 1 across the frame, and y from 0 to 1 down it.
Paint RocketAt(float x, float y, float flame_length) {
  constexpr float kTail = 0.6f;
  const float radius = 0.55f * std::sqrt(std::clamp((y - 0.05f) / 0.3f, 0.0f, 1.0f));
  if (y < kTail && std::fabs(x) < radius) {
    if (std::hypot(x, 4 * (y - 0.35f)) < 0.28f) return {{0.1f, 0.5f, 0.9f}};
    return {y < 0.2f ? Color{0.9f, 0.1f, 0.1f} : Color{0.95f, 0.95f, 0.95f}};
  }
  const float along_flame = (y - kTail) / flame_length;
  if (along_flame >= 0 && std::fabs(x) < 0.4f * (1 - along_flame)) {
    return {Mix({1, 0.9f, 0.2f}, {1, 0.3f, 0}, along_flame)};
  }
  return {{}, 0};
}

// The scene is one unit high, with its origin at the centre and y pointing down.

bool InBox(float x, float y, float left, float top, float right, float bottom) {
  return x > left && x < right && y > top && y < bottom;
}

Color SkyAt(float x, float y) {
  const Color sky = Mix({0.25f, 0.45f, 0.85f}, {0.95f, 0.85f, 0.7f}, (y + 0.5f) / 0.55f);
  const float cloud = std::sin(9 * x + 2 * std::sin(17 * y)) * std::sin(23 * y + std::sin(5 * x));
  const float sun_distance = std::hypot(x - 0.38f, y + 0.27f);
  return Mix(Mix(sky, {1, 1, 1}, cloud - 0.45f), {1, 0.97f, 0.8f}, (0.075f - sun_distance) * 40);
}

Color GroundAt(float x, float y) {
  const float depth = 1 / (y + 0.08f);
  const float furrows = std::sin(9 * x * depth) * std::sin(5 * depth + 1);
  const float grass = std::sin(410 * x + 9 * std::sin(130 * y)) * std::sin(290 * y);
  return Mix({0.2f, 0.4f, 0.12f}, {0.6f, 0.65f, 0.2f}, 0.5f + 0.25f * furrows + 0.1f * grass);
}

Color SceneAt(float x, float y) {
  const float from_ridge = std::fabs(x + 0.15f);
  if (y < -0.04f && y > -0.2f + from_ridge * 0.7f) return {0.65f, 0.15f, 0.1f};
  if (InBox(from_ridge, y, -1, 0.06f, 0.03f, 0.2f)) return {0.3f, 0.18f, 0.1f};
  if (InBox(from_ridge, y, 0.08f, 0.02f, 0.15f, 0.11f)) return {0.1f, 0.2f, 0.35f};
  if (InBox(from_ridge, y, -1, -0.04f, 0.2f, 0.2f)) return {1, 0.95f, 0.85f};
  const bool on_post =
      std::fmod(x + 10, 0.06f) < 0.018f && InBox(x, y, -0.45f, 0.22f, 0.45f, 0.33f);
  if (on_post || InBox(x, y, -0.45f, 0.25f, 0.45f, 0.265f)) return {1, 1, 0.95f};
  if (y > 0.08f) return GroundAt(x, y);
  if (y > 0.03f * std::sin(7 * x) + 0.015f * std::sin(19 * x)) return {0.3f, 0.38f, 0.45f};
  return SkyAt(x, y);
}

}  // namespace

RgbaImage LookTable(int look) {
  constexpr int kSide = 17;
  return Draw(2 * kSide, kSide * kSide, [&](int x, int y) {
    const auto level = [](int cell) { return static_cast<float>(cell) / (kSide - 1); };
    const Color color = {level(x % kSide), level(y % kSide), level(y / kSide)};
    return Paint{Graded(color, kGrades[look], x < kSide ? 1 : 2)};
  });
}

RgbaImage EasterEggSprite() {
  constexpr int kFrames = 8;
  constexpr int kFrameWidth = 32;
  constexpr int kFrameHeight = 2 * kFrameWidth;
  return Draw(kFrames * kFrameWidth, kFrameHeight, [](int x, int y) {
    return RocketAt((x % kFrameWidth + 0.5f) / kFrameWidth * 2 - 1, (y + 0.5f) / kFrameHeight,
                    0.1f + 0.04f * (x / kFrameWidth));
  });
}

std::vector<float> ImpulseAwbModel() {
  std::vector<float> model(128 * 128 * 2);
  model[0] = 1;
  return model;
}

RgbaImage LandscapePhoto(int width, int height) {
  constexpr float kTilt = 0.06f;  // Radians.
  const float cos = std::cos(kTilt);
  const float sin = std::sin(kTilt);
  const auto scene_at = [&](float column, float row) {
    const float x = (column - width / 2.0f) / height;
    const float y = (row - height / 2.0f) / height;
    return SceneAt(x * cos + y * sin, y * cos - x * sin);
  };
  // Stepped edges would read as level. Each sample has a row and a column of the pixel to itself;
  // a large photo is smoothed by being scaled down, and needs only one.
  const int samples = height > 1000 ? 1 : 8;
  return Draw(width, height, [&](int column, int row) {
    Color scene = {};
    for (int i = 0; i < samples; ++i) {
      const Color sample =
          scene_at(column + (i + 0.5f) / samples, row + (i * 3 % samples + 0.5f) / samples);
      scene = Mix(scene, sample, 1.0f / (i + 1));
    }
    const float grey = (scene[0] + scene[1] + scene[2]) / 3;
    return Paint{Mix({0.03f, 0.03f, 0.03f}, Mix(scene, {grey, grey, grey}, 0.3f), 0.68f)};
  });
}

}  // namespace samples
