// Jet images: the jet at any position of one image. Positions wrap around in both directions,
// since the responses of the frequency-domain transform are periodic.
//
//   egc_APhHomCueImg   a magnitude-phase jet per pixel; between pixels the phases are shifted
//   egc_AbsHomCueImg   a magnitude jet per pixel, at the rounded pixel
//   egc_APhPyrCueImg   one response image per wavelet, sub-sampled by level, interpolated
//   egc_AbsPyrCueImg   the same with magnitudes, optionally at 1/256 pixel
//   egc_APhSpcCueImg   an image pyramid; jets are computed on request in the spatial domain
//
// The answer of `cue` is an internal object that the next request overwrites.
#pragma once

#include <vector>

#include "pictor/face_toolkit/egc/hom_cue_arrs.h"
#include "pictor/face_toolkit/egc/spc_trafo.h"
#include "pictor/face_toolkit/evc/cue_image.h"

namespace pictor {

// What every jet image says of its kind: the jets it compares with and the array that holds them.
template <class Jet, class JetArr>
class egc_TmplJetImage : public evc_CueImage {
 public:
  bool cueClassOk(const ebs_ClassId& classId) const override {
    return classId.isDerivedFrom(Jet::staticClassId());
  }
  const ebs_ClassId& cueCollectionClassId() const override { return JetArr::staticClassId(); }
};

class egc_APhHomCueImg : public egc_TmplJetImage<egc_APhCue, egc_APhHomCueArr> {
  EBS_VALUE_CLASS(egc_APhHomCueImg, evc_CueImage);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueImage);

  egc_APhHomCueImg() = default;

  void init(int32_t width, int32_t height, const egc_GaborParam& gaborParam);

  int32_t width() const override { return widthE; }
  int32_t height() const override { return heightE; }

  // At a pixel the stored jet itself; between pixels a copy of the nearest one with its phases
  // shifted by the fractional part, not renormalised.
  const evc_Cue& cue(float x, float y) const override;

  evc_CueCollection& extractCues(const ege_Cluster2D& points,
                                 evc_CueCollection& cues) const override;

  egc_APhHomCueArr& jets() { return jetsE; }
  const egc_APhHomCueArr& jets() const { return jetsE; }

 private:
  void refresh();

  int32_t widthE = 0;
  int32_t heightE = 0;
  egc_APhHomCueArr jetsE;
  ets_Float2DVecArr kArrE;
  mutable egc_APhCue resultE;
};

class egc_AbsHomCueImg : public egc_TmplJetImage<egc_AbsCue, egc_AbsHomCueArr> {
  EBS_VALUE_CLASS(egc_AbsHomCueImg, evc_CueImage);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueImage);

  egc_AbsHomCueImg() = default;

  void init(int32_t width, int32_t height, const egc_GaborParam& gaborParam);

  int32_t width() const override { return widthE; }
  int32_t height() const override { return heightE; }

  // The jet at the rounded pixel.
  const evc_Cue& cue(float x, float y) const override;
  virtual const evc_Cue& cue(const ets_Float2DVec& position) const {
    return cue(position.x, position.y);
  }

  bool scanCacheBlocked() const override { return true; }
  // Into an egc_AbsHomCueArr only.
  evc_CueCollection& extractCues(const ege_Cluster2D& points,
                                 evc_CueCollection& cues) const override;

  egc_AbsHomCueArr& jets() { return jetsE; }
  const egc_AbsHomCueArr& jets() const { return jetsE; }
  const egc_AbsCue& jetAt(float x, float y) const;

 private:
  int32_t widthE = 0;
  int32_t heightE = 0;
  egc_AbsHomCueArr jetsE;
};

// What the two pyramidal images share: the level structure of the response images, which come
// level by level from full resolution down (the bank must be sorted).
template <class Response, class Jet, class JetArr>
class egc_TmplPyrCueImg : public egc_TmplJetImage<Jet, JetArr> {
 public:
  int32_t width() const override { return widthE; }
  int32_t height() const override { return heightE; }

  // Recounts the wavelets of each level from the response images' sizes.
  void updateLevels();

  int32_t responseCount() const { return static_cast<int32_t>(responsesE.size()); }
  Response& response(int32_t i) { return responsesE[i]; }
  const Response& response(int32_t i) const { return responsesE[i]; }
  const ebs_IntArr& levelCounts() const { return levelCountsE; }
  const egc_GaborParam& gaborParam() const { return resultE.gaborParam(); }

 protected:
  void initLevels(int32_t width, int32_t height, const egc_GaborParam& gaborParam,
                  const char* signature);
  // Throws unless the response images can be walked level by level.
  void checkResponses(const char* signature) const;
  void writeResponses(esm_OutStream& out) const;
  void readResponses(esm_InStream& in);
  void normalizeResult() const;

  int32_t widthE = 0;
  int32_t heightE = 0;
  std::vector<Response> responsesE;
  mutable Jet resultE;
  ebs_IntArr levelCountsE;
  int32_t maskE = -1;
};

class egc_APhPyrCueImg : public egc_TmplPyrCueImg<eim_AbsPhaseImage, egc_APhCue, egc_APhHomCueArr> {
  EBS_VALUE_CLASS(egc_APhPyrCueImg, evc_CueImage);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueImage);

  egc_APhPyrCueImg() = default;

  // Throws for an unsorted bank, changing nothing.
  void init(int32_t width, int32_t height, const egc_GaborParam& gaborParam,
            const ets_Float2DVecArr& kOffsetArr);
  void updateLevels();

  const evc_Cue& cue(float x, float y) const override;
  // Level 0 as stored, coarser levels interpolated: the residual phase linearly, with the carrier
  // of each wavelet's demodulation offset put back. Normalised.
  const egc_APhCue& cue(int32_t x, int32_t y) const;

  evc_CueCollection& extractCues(const ege_Cluster2D& points,
                                 evc_CueCollection& cues) const override;

 private:
  ets_Float2DVecArr kOffsetArrE;
  std::vector<int16_t> kxStepsE;  // phase units per pixel to the right
  std::vector<int16_t> kyStepsE;  // and per pixel upwards
};

class egc_AbsPyrCueImg : public egc_TmplPyrCueImg<eim_FloatImage, egc_AbsCue, egc_AbsHomCueArr> {
  EBS_VALUE_CLASS(egc_AbsPyrCueImg, evc_CueImage);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueImage);

  egc_AbsPyrCueImg() = default;

  // Throws for an unsorted bank, changing nothing.
  void init(int32_t width, int32_t height, const egc_GaborParam& gaborParam);

  // With sub-pixel precision every level is interpolated at 1/256 pixel; without it the answer
  // is that of the rounded pixel.
  const evc_Cue& cue(float x, float y) const override;
  virtual const evc_Cue& cue(const ets_Float2DVec& position) const {
    return cue(position.x, position.y);
  }
  // Level 0 as stored, coarser levels interpolated bilinearly. Normalised.
  const egc_AbsCue& cue(int32_t x, int32_t y) const;
  const egc_AbsCue& jetAt(float x, float y) const;

  bool scanCacheBlocked() const override { return subPixelPrecisionE; }
  // Into an egc_AbsHomCueArr only.
  evc_CueCollection& extractCues(const ege_Cluster2D& points,
                                 evc_CueCollection& cues) const override;

  bool subPixelPrecision() const { return subPixelPrecisionE; }
  void subPixelPrecision(bool on) { subPixelPrecisionE = on; }

 private:
  // Every level at the position (x, y) / 2^fractionBits.
  const egc_AbsCue& interpolated(int32_t x, int32_t y, int32_t fractionBits) const;
  static float levelOneMean(const eim_FloatImage& image, int32_t x, int32_t y);

  bool subPixelPrecisionE = false;
};

class egc_APhSpcCueImg : public egc_TmplJetImage<egc_APhCue, egc_APhHomCueArr> {
  EBS_VALUE_CLASS(egc_APhSpcCueImg, evc_CueImage);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueImage);

  egc_APhSpcCueImg() = default;

  // Builds a pyramid of 4 levels from the byte image and prepares the kernels for it.
  void setImage(const eim_Image& image, const egc_GaborParam& gaborParam);

  int32_t width() const override { return widthE; }
  int32_t height() const override { return heightE; }

  const evc_Cue& cue(float x, float y) const override { return cue(x, y, -1); }
  const egc_APhCue& jetAt(float x, float y) const { return cue(x, y, -1); }
  virtual const egc_APhCue& cue(float x, float y, int32_t cacheRow) const;
  virtual const egc_APhCue& cue(const ets_Float2DVec& position, int32_t cacheRow = -1) const {
    return cue(position.x, position.y, cacheRow);
  }
  // Only the wavelets [first, first + count), not normalised.
  virtual const egc_APhCue& partialCue(float x, float y, int32_t first, int32_t count,
                                       int32_t cacheRow = -1) const;
  virtual const egc_APhCue& partialCue(const ets_Float2DVec& position, int32_t first, int32_t count,
                                       int32_t cacheRow = -1) const {
    return partialCue(position.x, position.y, first, count, cacheRow);
  }

  // Into an egc_APhHomCueArr, an egc_APhCompactCueArr or an egc_AbsHomCueArr.
  evc_CueCollection& extractCues(const ege_Cluster2D& points,
                                 evc_CueCollection& cues) const override;

  // Releases the pyramid.
  void clear() override;

  egc_SpcTrafo& trafo() const { return trafoE; }
  const eim_PyramidalImage& pyramid() const { return pyramidE; }

 private:
  int32_t widthE = 0;
  int32_t heightE = 0;
  // Held by value, not through an object reference: nothing else can be put there, so setImage
  // always finds a pyramid to fill. Assigning and cloning the image copy the pyramid and the
  // prepared transform, so that the copy answers for the same image rather than for none.
  eim_PyramidalImage pyramidE;
  mutable egc_SpcTrafo trafoE;
};

}  // namespace pictor
