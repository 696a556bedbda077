// Planted targets for the detector tests: grey images with bright boxes on a darker, slightly
// noisy ground, and a cascade that accepts a window whose centre box is brighter than the rest.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {

struct PlantedBox {
  float cx, cy;  // centre, image pixels
  float width, height;
  float angle = 0;  // degrees, clockwise on the screen
};

// Ground of grey 40 with noise of +-4, boxes of grey 200.
eim_ByteImage PlantedImage(int32_t width, int32_t height, const std::vector<PlantedBox>& boxes,
                           unsigned seed = 1);

// Stage i passes while the contrast c (mean of the centred box minus the mean of the rest of the
// window) exceeds threshold + i * stage step; the confidence is the sum of the margins. A passed
// stage whose contrast exceeds the acceptance threshold ends the cascade early: status accepted,
// that stage not counted, as wave cascades do. Quarter turns exchange the box's sides, and the
// specs follow every turn and mirror.
class vlf_TestBoxFeature : public vlf_Feature {
  EBS_CLASS(vlf_TestBoxFeature, vlf_Feature);

 public:
  vlf_TestBoxFeature() = default;
  vlf_TestBoxFeature(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight)
      : widthE(width), heightE(height), boxWidthE(boxWidth), boxHeightE(boxHeight) {}

  int32_t stages() const override { return stagesE; }
  int32_t activeStages() const override { return activeE; }
  void activeStages(int32_t stages) override { activeE = std::min(stages, stagesE); }
  void resetActiveStages() override { activeE = stagesE; }
  const vlf_Specs& specs() const override { return specsE; }
  void specs(const vlf_Specs& specs) override { specsE = specs; }
  int32_t patchWidth() const override { return widthE; }
  int32_t patchHeight() const override { return heightE; }

  float contrast(const vlf_Patch& patch) const;
  float activity(const vlf_Patch& patch) const override { return contrast(patch); }
  using vlf_Feature::process;
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;
  void roll(float angle) override;
  void mirror(float angle) override { specsE.mirror(angle); }

  int32_t widthE = 0, heightE = 0, boxWidthE = 0, boxHeightE = 0;
  int32_t stagesE = 3;
  int32_t activeE = 3;
  float thresholdE = 60;
  float stageStepE = 10;
  float acceptanceE = std::numeric_limits<float>::max();
  vlf_Specs specsE;
  // Counts the windows evaluated.
  mutable int64_t* evaluationsE = nullptr;
};

}  // namespace pictor
