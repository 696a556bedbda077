// The background suppressor that fades a grey image outside a border band, a rectangle or a
// polygon towards the mean grey of its background. A pixel outside keeps the fraction
// factor^distance of its value and takes the rest from the background grey.
#pragma once

#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/ets/geometry/line.h"

namespace pictor {

// Where the polygon form takes its background grey: outside the corners at the fade distance, or
// at the corners themselves.
enum eim_PixelAvgType : int32_t { eim_PixelAvgBackground = 0, eim_PixelAvgNodes = 1 };

// Append or parse the name; both throw for what is none.
ebs_String& operator<<(ebs_String& text, eim_PixelAvgType type);
const ebs_String& operator>>(const ebs_String& text, eim_PixelAvgType& type);

// The name as one word in text, the number as an int32 in binary.
esm_OutStream& operator<<(esm_OutStream& out, eim_PixelAvgType type);
esm_InStream& operator>>(esm_InStream& in, eim_PixelAvgType& type);

class eim_ToneDownBckSpp : public eim_BackgrSuppr {
  EBS_CLASS(eim_ToneDownBckSpp, eim_BackgrSuppr);

 public:
  eim_ToneDownBckSpp() = default;

  bool isFlagged() const override { return true; }
  void toneDecFactor(double factor) override { toneDecFactorE = factor; }
  using eim_BackgrSuppr::toneDecFactor;

  // Byte and float images; the target is first assigned from the source. The in-place polygon
  // form takes byte images only.
  void suppress(eim_Image& image, const ets_IntPolygon& polygon) override;
  void suppress(const eim_Image& source, const ets_IntPolygon& polygon, eim_Image& target) override;
  void suppress(eim_Image& image, int32_t width) override { suppress(image, width, image); }
  void suppress(const eim_Image& source, int32_t width, eim_Image& target) override;
  void suppress(eim_Image& image, const ets_IntRect& rect, int32_t width) override {
    suppress(image, rect, width, image);
  }
  void suppress(const eim_Image& source, const ets_IntRect& rect, int32_t width,
                eim_Image& target) override;

  // The background averages of the three forms; each stores its result as the background grey.
  // The ring of the border form, at the given distance from the image's border.
  void computeAvgBackgroundGrayValue(const eim_Image& image, int32_t borderDistance) const;
  // The ring at the given distance inside the rectangle.
  void computeAvgBackgroundGrayValue(const eim_Image& image, const ets_IntRect& rect,
                                     int32_t distance) const;
  // The polygon form's average, as the pixel average type chooses: outside the corners at the
  // fade distance, or at the corners themselves.
  void compAvgGrayValue(const eim_Image& image, const ets_IntPolygon& polygon);
  void computeAvgBackgroundGrayValue(const eim_Image& image, const ets_IntPolygon& polygon);
  void computeAvgNodeGrayValue(const eim_Image& image, const ets_IntPolygon& polygon);

  // The background grey of the last suppression or average.
  double backgroundGray() const { return backgroundGrayE; }

  double toneDecFactorE = 0.8;
  eim_PixelAvgType pixelAvgTypeE = eim_PixelAvgBackground;

 private:
  // The distance at which the kept fraction has fallen to 0.1.
  double fadeDistance() const;
  int32_t ringDistance(int32_t bandWidth) const;
  void writeSuppressor(esm_OutStream& out) const;
  void readSuppressor(esm_InStream& in);

  mutable double backgroundGrayE = 0;
};

}  // namespace pictor
