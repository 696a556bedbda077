#include "tests/pictor/face_toolkit/vlf/planted.h"

#include <cmath>
#include <random>
#include <utility>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

eim_ByteImage PlantedImage(int32_t width, int32_t height, const std::vector<PlantedBox>& boxes,
                           unsigned seed) {
  std::mt19937 random(seed);
  eim_ByteImage image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t value = static_cast<uint8_t>(36 + random() % 9);
      for (const PlantedBox& box : boxes) {
        // The pixel centre in the box's own frame.
        const double a = box.angle * 3.14159265358979323846 / 180;
        const double dx = x + 0.5 - box.cx, dy = y + 0.5 - box.cy;
        const double u = std::cos(a) * dx + std::sin(a) * dy;
        const double v = -std::sin(a) * dx + std::cos(a) * dy;
        if (std::fabs(u) < box.width / 2 && std::fabs(v) < box.height / 2) value = 200;
      }
      image.row(y)[x] = value;
    }
  }
  return image;
}

EBS_DEFINE_UNLISTED_CLASS(vlf_TestBoxFeature);

void vlf_TestBoxFeature::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::widthE);
  s.copied(&Self::heightE);
  s.copied(&Self::boxWidthE);
  s.copied(&Self::boxHeightE);
  s.copied(&Self::stagesE);
  s.copied(&Self::activeE);
  s.copied(&Self::thresholdE);
  s.copied(&Self::stageStepE);
  s.copied(&Self::acceptanceE);
  s.copied(&Self::specsE);
  s.copied(&Self::evaluationsE);
}

float vlf_TestBoxFeature::contrast(const vlf_Patch& patch) const {
  const int32_t bx = (widthE - boxWidthE) / 2, by = (heightE - boxHeightE) / 2;
  const double box = patch.boxSum(bx, by, boxWidthE, boxHeightE);
  const double all = patch.boxSum(0, 0, widthE, heightE);
  const double boxArea = static_cast<double>(boxWidthE) * boxHeightE;
  const double restArea = static_cast<double>(widthE) * heightE - boxArea;
  return static_cast<float>(box / boxArea - (all - box) / restArea);
}

int32_t vlf_TestBoxFeature::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  if (evaluationsE) ++*evaluationsE;
  const float c = contrast(patch);
  opinion.activityE = c;
  opinion.statusE = vlf_kPassed;
  for (int32_t i = 0; i < activeE; ++i) {
    ++opinion.stagesE;
    const float margin = c - (thresholdE + stageStepE * i);
    if (!(margin > 0)) {
      opinion.statusE = vlf_kRejected;
      break;
    }
    opinion.confidenceE += margin;
    if (c > acceptanceE) {
      opinion.statusE = vlf_kAccepted;
      break;
    }
    ++opinion.stageE;
  }
  return opinion.statusE;
}

void vlf_TestBoxFeature::roll(float angle) {
  const auto quarters = static_cast<int32_t>(std::lround(angle / 90));
  if (quarters % 2 != 0) {
    std::swap(widthE, heightE);
    std::swap(boxWidthE, boxHeightE);
  }
  specsE.addRoll(angle);
}

}  // namespace pictor
