// Diagnostic drawing of a perceptron: each unit as a white frame with its weights as green bars and
// its threshold as a red bar around a zero line, the units of a layer side by side, the layers one
// above the other from the input down.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/egr/graphics.h"
#include "pictor/face_toolkit/enn/mlp_net.h"

namespace pictor {
namespace {

struct Colour {
  int32_t red;
  int32_t green;
  int32_t blue;
};

constexpr Colour kFrameColour = {255, 255, 255};
constexpr Colour kWeightColour = {0, 255, 0};
constexpr Colour kThresholdColour = {255, 0, 0};

// The size of a unit painted on its own.
constexpr int32_t kNodePixels = 128;

// The bars start this far into the frame, and all take this much of the width less.
constexpr int32_t kBarInset = 4;
constexpr int32_t kBarMargin = 6;
constexpr float kBarFill = 0.75f;

// The scales of a layer of at most one unit, and of a threshold without a scale.
constexpr float kSingleNodeScale = 0.25f;
constexpr float kDefaultThresholdScale = 0.1f;

void setColour(const egr_Graphics& graphics, const Colour& colour) {
  graphics.ptr()->setColor(colour.red, colour.green, colour.blue);
}

int32_t floorToPixels(float value) { return base::SaturatingCast<int32_t>(std::floor(value)); }

// A bar of vertical lines one pixel apart, from the zero line to `value` of the height above it,
// kept inside the rectangle.
void drawBar(const egr_Graphics& graphics, int32_t left, int32_t barWidth, int32_t top,
             int32_t height, int32_t zeroLine, float value) {
  const int64_t tip = static_cast<int64_t>(zeroLine) - floorToPixels(height * value);
  const auto end = static_cast<int32_t>(std::clamp<int64_t>(tip, top, top + height - 1));
  for (int32_t i = 0; i < barWidth; ++i) graphics.drawLine(left + i, zeroLine, left + i, end);
}

// The largest of f(node) over the layer's units.
template <class Measure>
float largest(const ert_TmplArr<enn_MlpNode>& nodes, Measure measure) {
  float result = 0;
  for (const enn_MlpNode& node : nodes) result = std::max(result, measure(node));
  return result;
}

float largestWeight(const enn_MlpNode& node) {
  float result = 0;
  for (float weight : node.weightsE) result = std::max(result, std::fabs(weight));
  return result;
}

// The scale that maps the largest value to half the height, or 0 when all are 0.
float halfHeightScale(float largestValue) { return largestValue > 0 ? 0.5f / largestValue : 0; }

}  // namespace

void enn_MlpNode::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  paint(graphics, x, y, kNodePixels, kNodePixels);
}

void enn_MlpNode::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                        int32_t height) const {
  paint(graphics, x, y, width, height, 0, 0);
}

void enn_MlpNode::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                        int32_t height, float weightScale, float thresholdScale) const {
  setColour(graphics, kFrameColour);
  graphics.drawRect(x, y, width, height);
  graphics.drawRect(x + 1, y + 1, width - 2, height - 2);
  const int32_t zeroLine = y + floorToPixels(height * 0.5f);
  graphics.drawLine(x, zeroLine, x + width - 1, zeroLine);

  const int32_t count = weightsE.size();
  const int32_t step = (width - kBarMargin) / (count + 1);
  const int32_t barWidth = std::max(1, floorToPixels(kBarFill * step));
  // Without a scale the weights are drawn as a unit vector.
  float norm = 0;
  for (float weight : weightsE) norm += weight * weight;
  norm = std::sqrt(norm);
  const float scale = weightScale != 0 ? weightScale : (norm > 0 ? 1 / norm : 0);
  setColour(graphics, kWeightColour);
  for (int32_t k = 0; k < count; ++k) {
    drawBar(graphics, x + kBarInset + k * step, barWidth, y, height, zeroLine, weightsE[k] * scale);
  }
  setColour(graphics, kThresholdColour);
  const float thresholdFactor = thresholdScale != 0 ? thresholdScale : kDefaultThresholdScale;
  drawBar(graphics, x + kBarInset + count * step, barWidth, y, height, zeroLine,
          thresholdE * thresholdFactor);
}

void enn_MlpLayer::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  paint(graphics, x, y, graphics.width() - x, graphics.height() - y);
}

void enn_MlpLayer::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                         int32_t height) const {
  float weightScale = kSingleNodeScale;
  float thresholdScale = kSingleNodeScale;
  if (nodesE.size() > 1) {
    weightScale = halfHeightScale(largest(nodesE, largestWeight));
    thresholdScale = halfHeightScale(
        largest(nodesE, [](const enn_MlpNode& node) { return std::fabs(node.thresholdE); }));
  }
  const int32_t columnWidth = outNodesE > 0 ? width / outNodesE : width;
  for (int32_t i = 0; i < nodesE.size(); ++i) {
    nodesE[i].paint(graphics, x + i * columnWidth, y, columnWidth, height, weightScale,
                    thresholdScale);
  }
}

void enn_MlpNet::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  paint(graphics, x, y, graphics.width() - x, graphics.height() - y);
}

void enn_MlpNet::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                       int32_t height) const {
  if (layersE.empty()) return;
  const int32_t bandHeight = height / layersE.size();
  for (int32_t i = 0; i < layersE.size(); ++i) {
    layersE[i].paint(graphics, x, y + i * bandHeight, width, bandHeight);
  }
}

}  // namespace pictor
