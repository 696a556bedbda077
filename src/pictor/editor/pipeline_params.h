// Every slider, geometry and preview value of one edited photo. The fields are named as in the Java
// class PipelineParams.
#pragma once

#include <array>

#include "pictor/editor/geometry/plane.h"

namespace kelvra_editing_mobile {

// The sliders of the second generation, which stand in for light and colour strength.
struct AdvancedParams {
  float exposure = 0;
  float brightness = 0;
  float contrast = 0;
  float highlights = 0;
  float midtones = 0;
  float shadows = 0;
  float blackPoint = 0;
  float saturation = 0;
  float temperature = 0;
  float tint = 0;
  float saturationSkinTone = 0;
  float saturationDeepBlue = 0;
};

struct AdvancedField {
  const char* name;
  float AdvancedParams::*member;
};

inline constexpr std::array<AdvancedField, 12> kAdvancedFields = {{
    {"exposure", &AdvancedParams::exposure},
    {"brightness", &AdvancedParams::brightness},
    {"contrast", &AdvancedParams::contrast},
    {"highlights", &AdvancedParams::highlights},
    {"midtones", &AdvancedParams::midtones},
    {"shadows", &AdvancedParams::shadows},
    {"blackPoint", &AdvancedParams::blackPoint},
    {"saturation", &AdvancedParams::saturation},
    {"temperature", &AdvancedParams::temperature},
    {"tint", &AdvancedParams::tint},
    {"saturationSkinTone", &AdvancedParams::saturationSkinTone},
    {"saturationDeepBlue", &AdvancedParams::saturationDeepBlue},
}};

struct PipelineParams : AdvancedParams {
  CropRect crop() const { return {cropLeft, cropTop, cropRight, cropBottom}; }
  void set_crop(const CropRect& rect) {
    cropLeft = rect.left;
    cropTop = rect.top;
    cropRight = rect.right;
    cropBottom = rect.bottom;
  }

  CropRect edit_list_crop() const {
    return {editListCropLeft, editListCropTop, editListCropRight, editListCropBottom};
  }
  void set_edit_list_crop(const CropRect& rect) {
    editListCropLeft = rect.left;
    editListCropTop = rect.top;
    editListCropRight = rect.right;
    editListCropBottom = rect.bottom;
  }

  float lightStrength = 0;
  float colorStrength = 0;
  float popStrength = 0;
  float vignetteStrength = 0;

  // In fractions of the cropped image.
  float vignetteCenterX = 0.5f;
  float vignetteCenterY = 0.5f;

  bool outsideCropTool = true;

  // In radians, clockwise. The rotation is a whole number of quarter turns.
  float rotateAngle = 0;
  float straightenAngle = 0;

  // In fractions of the largest upright frame that the turned and straightened image covers.
  float cropLeft = 0;
  float cropTop = 0;
  float cropRight = 1;
  float cropBottom = 1;

  int look = 0;  // 0 is no look.
  float lookIntensity = 0.5f;

  // What only the preview reads.
  float zoomScale = 1;
  float zoomCenterX = 0.5f;
  float zoomCenterY = 0.5f;
  float ruleOfThirdsOpacity = 0;
  int ruleOfThirdsCount = 3;
  float bannerOpacity = 0;
  float cropAngle = 0;
  bool easterEggShow = false;
  float easterEggX = 0;
  float easterEggY = 0;
  float easterEggAngle = 0;
  int easterEggFrame = 0;

  // The crop as an opened edit list stored it, so that one the user leaves alone is written back
  // and rendered without drift. Java does not see these.
  bool straightenFromEditList = false;
  float editListCropLeft = 0;
  float editListCropTop = 0;
  float editListCropRight = 1;
  float editListCropBottom = 1;

  // Pixels of the preview's surface that the photo keeps clear of.
  float marginLeft = 0;
  float marginTop = 0;
  float marginRight = 0;
  float marginBottom = 0;
};

}  // namespace kelvra_editing_mobile
