#include "pictor/face_toolkit/egc/cue_images.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/egc/compact_cue_arrs.h"

namespace pictor {
namespace {

constexpr double kUnitsPerRadian = 10430.378350470453;
// Sub-pixel positions of the pyramidal magnitude image are in 1/256 pixel.
constexpr int32_t kSubPixelBits = 8;

int32_t wrap(int32_t value, int32_t period) {
  const int32_t rest = value % period;
  return rest < 0 ? rest + period : rest;
}

int16_t rnd(float value) { return static_cast<int16_t>(std::lrint(value)); }

int16_t phaseUnits(double radians) {
  return static_cast<int16_t>(std::lrint(radians * kUnitsPerRadian));
}

// A stored image whose jets do not fill its pixels would have its jets read past their end.
template <class Image>
void checkSize(const Image& image, int32_t width, int32_t height, const char* signature) {
  if (image.jets().size() != int64_t{width} * height || width < 0 || height < 0) {
    throw ert_Error("%s:\n%i x %i pixels, but %i jets", signature, width, height,
                    image.jets().size());
  }
}

void requireSorted(const egc_GaborParam& gaborParam, const char* signature) {
  if (!gaborParam.sorted()) {
    throw ert_Error("%s: gabor parameters must be sorted for this cue image", signature);
  }
}

[[noreturn]] void cannotStore(const evc_CueCollection& cues) {
  throw ert_Error(
      "evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
      "outCueCollectionA ) const: cannot store cues in '%s'",
      cues.className());
}

// The cues at the points into a homogeneous array of magnitude jets.
// The collection as a T, or null.
template <class T>
T* as(evc_CueCollection& cues) {
  return const_cast<T*>(ebs_cast<T>(&cues));
}

const egc_AbsCue& magnitudes(const egc_AbsCue& jet, egc_AbsCue&) { return jet; }
const egc_AbsCue& magnitudes(const egc_APhCue& jet, egc_AbsCue& scratch) { return scratch = jet; }

// The jets at the points, as magnitudes, into a homogeneous array.
template <class Image>
evc_CueCollection& extractMagnitudes(const Image& image, const egc_GaborParam& gaborParam,
                                     const ege_Cluster2D& points, evc_CueCollection& cues) {
  auto* out = as<egc_AbsHomCueArr>(cues);
  if (!out) cannotStore(cues);
  out->init(points.size(), gaborParam);
  egc_AbsCue scratch;
  for (int32_t i = 0; i < points.size(); ++i) {
    out->setCue(i, magnitudes(image.jetAt(points[i].x, points[i].y), scratch));
  }
  return cues;
}

}  // namespace

// --- egc_APhHomCueImg

EBS_DEFINE_VALUE_CLASS(egc_APhHomCueImg);

void egc_APhHomCueImg::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =   ", &Self::widthE);
  s.field("height =  ", &Self::heightE);
  s.field("cue arr = ", &Self::jetsE);
  s.afterRead([](Self& self) {
    checkSize(self, self.widthE, self.heightE,
              "esm_InStream& egc_APhHomCueImg::read( esm_InStream& inA )");
    self.refresh();
  });
}

void egc_APhHomCueImg::init(int32_t width, int32_t height, const egc_GaborParam& gaborParam) {
  jetsE.init(ert_sizeProduct(width, height), gaborParam);
  widthE = width;
  heightE = height;
  refresh();
}

void egc_APhHomCueImg::refresh() {
  kArrE = jetsE.gaborParam().kArr();
  resultE.gaborParam(jetsE.gaborParam());
  resultE.size(jetsE.jetLength());
}

const evc_Cue& egc_APhHomCueImg::cue(float x, float y) const {
  // Positions wrap modulo the size, which an empty image does not have.
  if (widthE <= 0 || heightE <= 0) {
    throw ert_Error(
        "const evc_Cue& egc_APhHomCueImg::cue( float xA, float yA ) const: empty image");
  }
  const int16_t xi = rnd(x);
  const int16_t yi = rnd(y);
  const float dx = x - xi;
  const float dy = y - yi;
  const egc_APhCue& stored = jetsE.jet(wrap(yi, heightE) * widthE + wrap(xi, widthE));
  if (dx == 0 && dy == 0) return stored;
  for (int32_t i = 0; i < stored.size(); ++i) {
    const int16_t shift = phaseUnits((dx * kArrE[i].x - dy * kArrE[i].y));
    resultE[i] = ebs_AbsPhase(stored[i].abs, ebs_Phase(stored[i].phase.angle + shift));
  }
  return resultE;
}

evc_CueCollection& egc_APhHomCueImg::extractCues(const ege_Cluster2D&, evc_CueCollection&) const {
  throw ert_NotImplementedError(
      "evc_CueCollection& egc_APhHomCueImg::extractCues( const ege_Cluster2D& clusterA, "
      "evc_CueCollection& outCueCollectionA ) const: function is not implemented");
}

// --- egc_AbsHomCueImg

EBS_DEFINE_VALUE_CLASS(egc_AbsHomCueImg);

void egc_AbsHomCueImg::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =       ", &Self::widthE);
  s.field("height =      ", &Self::heightE);
  s.field("cue arr = ", &Self::jetsE);
  s.afterRead([](Self& self) {
    checkSize(self, self.widthE, self.heightE,
              "esm_InStream& egc_AbsHomCueImg::read( esm_InStream& inA )");
  });
}

void egc_AbsHomCueImg::init(int32_t width, int32_t height, const egc_GaborParam& gaborParam) {
  jetsE.init(ert_sizeProduct(width, height), gaborParam);
  widthE = width;
  heightE = height;
}

const evc_Cue& egc_AbsHomCueImg::cue(float x, float y) const { return jetAt(x, y); }

const egc_AbsCue& egc_AbsHomCueImg::jetAt(float x, float y) const {
  // Positions wrap modulo the size, which an empty image does not have.
  if (widthE <= 0 || heightE <= 0) {
    throw ert_Error(
        "const evc_Cue& egc_AbsHomCueImg::cue( float xA, float yA ) const: empty image");
  }
  return jetsE.jet(wrap(rnd(y), heightE) * widthE + wrap(rnd(x), widthE));
}

evc_CueCollection& egc_AbsHomCueImg::extractCues(const ege_Cluster2D& points,
                                                 evc_CueCollection& cues) const {
  return extractMagnitudes(*this, jetsE.gaborParam(), points, cues);
}

// --- the pyramidal images

template <class Response, class Jet, class JetArr>
void egc_TmplPyrCueImg<Response, Jet, JetArr>::initLevels(int32_t width, int32_t height,
                                                          const egc_GaborParam& gaborParam,
                                                          const char* signature) {
  requireSorted(gaborParam, signature);
  // A negative side would give the mask and the level sizes no meaning.
  if (width < 0 || height < 0) throw ert_RangeError("%s: %i x %i pixels", signature, width, height);
  widthE = width;
  heightE = height;
  resultE.gaborParam(gaborParam);
  resultE.size(gaborParam.size());
  responsesE.assign(gaborParam.size(), Response());
  maskE = width - 1;
}

template <class Response, class Jet, class JetArr>
void egc_TmplPyrCueImg<Response, Jet, JetArr>::checkResponses(const char* signature) const {
  // Response images read from a stream or sized by hand that do not halve level by level from a
  // square power-of-two side would be indexed past their ends by the answers.
  if (responsesE.empty() && resultE.size() == 0) return;
  const bool squarePowerOfTwo = widthE > 0 && widthE == heightE && (widthE & (widthE - 1)) == 0;
  if (!squarePowerOfTwo || responsesE.size() != static_cast<size_t>(resultE.size())) {
    throw ert_Error("%s:\n%i x %i image with %i response images for %i wavelets", signature, widthE,
                    heightE, static_cast<int32_t>(responsesE.size()), resultE.size());
  }
  int32_t level = 0;
  for (const Response& image : responsesE) {
    while (level < 31 && (widthE >> level) > image.width()) ++level;
    const int32_t side = widthE >> level;
    if (side == 0 || image.width() != side || image.height() != side) {
      throw ert_Error("%s:\nresponse images must halve level by level from %i x %i", signature,
                      widthE, heightE);
    }
  }
}

template <class Response, class Jet, class JetArr>
void egc_TmplPyrCueImg<Response, Jet, JetArr>::updateLevels() {
  checkResponses("void updateLevels()");
  if (responsesE.empty()) {
    levelCountsE.size(0);
    return;
  }
  const int32_t last = responsesE.empty() ? widthE : responsesE.back().width();
  levelCountsE.size(ebs_safeLog2(widthE / last) + 1);
  std::fill(levelCountsE.begin(), levelCountsE.end(), 0);
  for (const Response& image : responsesE) ++levelCountsE[ebs_safeLog2(widthE / image.width())];
}

template <class Response, class Jet, class JetArr>
void egc_TmplPyrCueImg<Response, Jet, JetArr>::writeResponses(esm_OutStream& out) const {
  for (const Response& image : responsesE) out << image;
}

template <class Response, class Jet, class JetArr>
void egc_TmplPyrCueImg<Response, Jet, JetArr>::readResponses(esm_InStream& in) {
  for (Response& image : responsesE) in >> image;
}

template <class Response, class Jet, class JetArr>
void egc_TmplPyrCueImg<Response, Jet, JetArr>::normalizeResult() const {
  resultE.normalize();
}

template class egc_TmplPyrCueImg<eim_AbsPhaseImage, egc_APhCue, egc_APhHomCueArr>;
template class egc_TmplPyrCueImg<eim_FloatImage, egc_AbsCue, egc_AbsHomCueArr>;

EBS_DEFINE_VALUE_CLASS(egc_APhPyrCueImg);

void egc_APhPyrCueImg::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("width =  ", self.widthE);
        out.field("height = ", self.heightE);
        out.field("gabor param = ", self.gaborParam());
        out.label("k offset arr:\n") << self.kOffsetArrE;
        out.label("\nfloat image arr:\n");
        self.writeResponses(out);
      },
      [](Self& self, esm_InStream& in) {
        const auto width = in.label("width =").value<int32_t>();
        const auto height = in.label("height =").value<int32_t>();
        egc_GaborParam gaborParam;
        in.field("gabor param =", gaborParam);
        ets_Float2DVecArr offsets;
        in.label("k offset arr:") >> offsets;
        in.label("float image arr:");
        in.checkCount(gaborParam.size());
        self.init(width, height, gaborParam, offsets);
        self.readResponses(in);
        self.updateLevels();
      });
}

void egc_APhPyrCueImg::init(int32_t width, int32_t height, const egc_GaborParam& gaborParam,
                            const ets_Float2DVecArr& kOffsetArr) {
  constexpr const char* kInit =
      "void egc_APhPyrCueImg::init( int32 widthA, int32 heightA, const egc_GaborParam& "
      "gaborParamA )";
  requireSorted(gaborParam, kInit);
  // Each wavelet's phase steps come from its offset; fewer offsets would be read past their end.
  if (kOffsetArr.size() != gaborParam.size()) {
    throw ert_Error("%s: %i offsets for %i wavelets", kInit, kOffsetArr.size(), gaborParam.size());
  }
  initLevels(width, height, gaborParam, kInit);
  kOffsetArrE = kOffsetArr;
}

void egc_APhPyrCueImg::updateLevels() {
  egc_TmplPyrCueImg::updateLevels();
  kxStepsE.resize(kOffsetArrE.size());
  kyStepsE.resize(kOffsetArrE.size());
  for (int32_t i = 0; i < kOffsetArrE.size(); ++i) {
    kxStepsE[i] = phaseUnits(kOffsetArrE[i].x);
    kyStepsE[i] = phaseUnits(kOffsetArrE[i].y);
  }
}

const evc_Cue& egc_APhPyrCueImg::cue(float x, float y) const { return cue(rnd(x), rnd(y)); }

const egc_APhCue& egc_APhPyrCueImg::cue(int32_t x, int32_t y) const {
  // Before updateLevels there are no level counts or phase steps to walk the responses with.
  if (levelCountsE.size() == 0 || kxStepsE.size() != responsesE.size()) {
    throw ert_Error(
        "const egc_APhCue& egc_APhPyrCueImg::cue( int32 xA, int32 yA ) const: no "
        "responses");
  }
  x &= maskE;
  y &= maskE;
  int32_t wavelet = 0;
  for (int32_t i = 0; i < levelCountsE[0]; ++i, ++wavelet) {
    resultE[wavelet] = responsesE[wavelet].at(x, y);
  }
  for (int32_t level = 1; level < levelCountsE.size(); ++level) {
    const int32_t s = 1 << level;
    const int32_t fx = x & (s - 1);
    const int32_t fy = y & (s - 1);
    const float wx = static_cast<float>(fx) / s;
    const float wy = static_cast<float>(fy) / s;
    const int32_t m = widthE >> level;
    const int32_t x0 = x >> level;
    const int32_t y0 = y >> level;
    const int32_t x1 = (x0 + 1) & (m - 1);
    const int32_t y1 = (y0 + 1) & (m - 1);
    const int32_t u = s - fy;
    // The residual around each wavelet's carrier is interpolated, and the carrier of KX per pixel
    // to the right and KY per pixel upwards is put back; all modulo 65536.
    const auto residual = [level](int32_t difference) {
      return static_cast<int16_t>(difference) >> level;
    };
    for (int32_t i = 0; i < levelCountsE[level]; ++i, ++wavelet) {
      const eim_AbsPhaseImage& image = responsesE[wavelet];
      const ebs_AbsPhase& a00 = image.at(x0, y0);
      const ebs_AbsPhase& a01 = image.at(x1, y0);
      const ebs_AbsPhase& a10 = image.at(x0, y1);
      const ebs_AbsPhase& a11 = image.at(x1, y1);
      const int32_t kx = kxStepsE[wavelet];
      const int32_t ky = kyStepsE[wavelet];
      const float magnitude =
          wy * (wx * a11.abs + (1 - wx) * a10.abs) + (1 - wy) * (wx * a01.abs + (1 - wx) * a00.abs);
      const int32_t left =
          a10.phase.angle + u * (residual(a00.phase.angle - a10.phase.angle - ky * s) + ky);
      const int32_t right = a11.phase.angle +
                            u * (residual(a01.phase.angle - a11.phase.angle - ky * s) + ky) -
                            kx * s;
      const int32_t phase = left + fx * (residual(right - left) + kx);
      resultE[wavelet] = ebs_AbsPhase(magnitude, ebs_Phase(phase));
    }
  }
  normalizeResult();
  return resultE;
}

evc_CueCollection& egc_APhPyrCueImg::extractCues(const ege_Cluster2D&, evc_CueCollection&) const {
  throw ert_NotImplementedError(
      "evc_CueCollection& egc_APhPyrCueImg::extractCues( const ege_Cluster2D& clusterA, "
      "evc_CueCollection& outCueCollectionA ) const: function is not implemented");
}

EBS_DEFINE_VALUE_CLASS(egc_AbsPyrCueImg);

void egc_AbsPyrCueImg::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("width =  ", self.widthE);
        out.field("height = ", self.heightE);
        out.field("gabor param = ", self.gaborParam());
        out.field("sub pixel precision = ", self.subPixelPrecisionE);
        out.label("float image arr:\n");
        self.writeResponses(out);
      },
      [](Self& self, esm_InStream& in) {
        const auto width = in.label("width =").value<int32_t>();
        const auto height = in.label("height =").value<int32_t>();
        egc_GaborParam gaborParam;
        in.field("gabor param =", gaborParam);
        const auto subPixel = in.label("sub pixel precision =").value<bool>();
        in.label("float image arr:");
        in.checkCount(gaborParam.size());
        self.init(width, height, gaborParam);
        self.subPixelPrecisionE = subPixel;
        self.readResponses(in);
        self.updateLevels();
      });
}

void egc_AbsPyrCueImg::init(int32_t width, int32_t height, const egc_GaborParam& gaborParam) {
  initLevels(width, height, gaborParam,
             "void egc_AbsPyrCueImg::init( int32 widthA, int32 heightA, const egc_GaborParam& "
             "gaborParamA )");
}

const evc_Cue& egc_AbsPyrCueImg::cue(float x, float y) const { return jetAt(x, y); }

const egc_AbsCue& egc_AbsPyrCueImg::jetAt(float x, float y) const {
  if (!subPixelPrecisionE) return cue(static_cast<int32_t>(rnd(x)), static_cast<int32_t>(rnd(y)));
  return interpolated(static_cast<int32_t>(std::lrint(x * (1 << kSubPixelBits))),
                      static_cast<int32_t>(std::lrint(y * (1 << kSubPixelBits))), kSubPixelBits);
}

const egc_AbsCue& egc_AbsPyrCueImg::cue(int32_t x, int32_t y) const {
  return interpolated(x, y, 0);
}

// The half-resolution sample under the whole pixel (x, y), or its mean with the sample to the
// right, the one below, or those and the one below-right, as the pixel falls between them. None of
// them wraps.
float egc_AbsPyrCueImg::levelOneMean(const eim_FloatImage& image, int32_t x, int32_t y) {
  const int32_t side = image.width();
  const float* sample = image.data() + (x >> 1) + int64_t{side} * (y >> 1);
  switch (2 * (y & 1) + (x & 1)) {
    case 0:
      return sample[0];
    case 1:
      return (sample[0] + sample[1]) * 0.5f;
    case 2:
      return (sample[0] + sample[side]) * 0.5f;
    default:
      return (sample[0] + sample[1] + sample[side] + sample[side + 1]) * 0.25f;
  }
}

const egc_AbsCue& egc_AbsPyrCueImg::interpolated(int32_t x, int32_t y, int32_t fractionBits) const {
  // Before updateLevels there are no level counts to walk the responses with.
  if (levelCountsE.size() == 0) {
    throw ert_Error(
        "const egc_AbsCue& egc_AbsPyrCueImg::cue( int32 xA, int32 yA ) const: no "
        "responses");
  }
  // One bilinear rule with wrapped neighbours serves every level: away from the last cell the
  // wrap changes no index, and level 0 has zero weights. Level 1 of a whole pixel away from the
  // last cell takes the means of its samples instead, four of them summed in a row.
  const int32_t mask = (widthE << fractionBits) - 1;
  x &= mask;
  y &= mask;
  const int32_t coarsest = levelCountsE.size() - 1;
  const int32_t lastCell = widthE >> coarsest;
  const bool levelOneMeans = fractionBits == 0 && coarsest >= 1 &&
                             lastCell != (x >> coarsest) + 1 && lastCell != (y >> coarsest) + 1;
  int32_t wavelet = 0;
  for (int32_t level = 0; level < levelCountsE.size(); ++level) {
    if (level == 1 && levelOneMeans) {
      for (int32_t i = 0; i < levelCountsE[level]; ++i, ++wavelet) {
        resultE[wavelet] = levelOneMean(responsesE[wavelet], x, y);
      }
      continue;
    }
    const int32_t shift = level + fractionBits;
    const int32_t s = 1 << shift;
    const float wx = static_cast<float>(x & (s - 1)) / s;
    const float wy = static_cast<float>(y & (s - 1)) / s;
    const int32_t m = widthE >> level;
    const int32_t x0 = x >> shift;
    const int32_t y0 = y >> shift;
    const int32_t x1 = (x0 + 1) & (m - 1);
    const int32_t y1 = (y0 + 1) & (m - 1);
    for (int32_t i = 0; i < levelCountsE[level]; ++i, ++wavelet) {
      const eim_FloatImage& image = responsesE[wavelet];
      resultE[wavelet] = wy * (wx * image.at(x1, y1) + (1 - wx) * image.at(x0, y1)) +
                         (1 - wy) * (wx * image.at(x1, y0) + (1 - wx) * image.at(x0, y0));
    }
  }
  normalizeResult();
  return resultE;
}

evc_CueCollection& egc_AbsPyrCueImg::extractCues(const ege_Cluster2D& points,
                                                 evc_CueCollection& cues) const {
  return extractMagnitudes(*this, gaborParam(), points, cues);
}

// --- egc_APhSpcCueImg

EBS_DEFINE_VALUE_CLASS(egc_APhSpcCueImg);

void egc_APhSpcCueImg::describe(ebs_Schema<Self>& s) { s.version(100); }

void egc_APhSpcCueImg::setImage(const eim_Image& image, const egc_GaborParam& gaborParam) {
  constexpr int32_t kPyramidDepth = 4;
  pyramidE.depth(kPyramidDepth);
  pyramidE = image;
  widthE = pyramidE.width();
  heightE = pyramidE.height();
  trafoE.init(gaborParam, widthE, pyramidE.depth() - 1);
}

const egc_APhCue& egc_APhSpcCueImg::cue(float x, float y, int32_t cacheRow) const {
  return trafoE.jet(x, y, pyramidE, cacheRow);
}

const egc_APhCue& egc_APhSpcCueImg::partialCue(float x, float y, int32_t first, int32_t count,
                                               int32_t cacheRow) const {
  return trafoE.partialJet(x, y, pyramidE, first, count, cacheRow);
}

evc_CueCollection& egc_APhSpcCueImg::extractCues(const ege_Cluster2D& points,
                                                 evc_CueCollection& cues) const {
  const egc_GaborParam& gaborParam = trafoE.gaborParam();
  if (auto* jets = as<egc_APhHomCueArr>(cues)) {
    jets->init(points.size(), gaborParam);
    for (int32_t i = 0; i < points.size(); ++i) jets->setCue(i, jetAt(points[i].x, points[i].y));
    return cues;
  }
  if (auto* jets = as<egc_APhCompactCueArr>(cues)) {
    jets->init(points.size(), gaborParam);
    for (int32_t i = 0; i < points.size(); ++i) jets->cue(i, jetAt(points[i].x, points[i].y));
    return cues;
  }
  if (ebs_cast<egc_AbsHomCueArr>(&cues)) return extractMagnitudes(*this, gaborParam, points, cues);
  cannotStore(cues);
}

void egc_APhSpcCueImg::clear() {
  pyramidE = eim_PyramidalImage();
  widthE = heightE = 0;
}

}  // namespace pictor
