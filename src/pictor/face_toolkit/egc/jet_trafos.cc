#include "pictor/face_toolkit/egc/jet_trafos.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr double kUnitsPerRadian = 10430.378350470453;

int32_t phaseUnits(double radians) {
  return static_cast<int32_t>(std::lrint(radians * kUnitsPerRadian));
}

// A 16-bit phase difference, divided by 2^shift.
int32_t residual(int32_t difference, int32_t shift) {
  return static_cast<int16_t>(difference) >> shift;
}

float magnitudeOf(const ebs_AbsPhase& entry) { return entry.abs; }
float magnitudeOf(float entry) { return entry; }
ebs_AbsPhase scaled(const ebs_AbsPhase& entry, float factor) {
  return ebs_AbsPhase(entry.abs * factor, entry.phase);
}
float scaled(float entry, float factor) { return entry * factor; }

// The homogeneous transforms stage each wavelet's responses in the jet data: the block of row y
// holds at i * N + x the response of wavelet i at pixel x. Each block then becomes N jets.
template <class Entry>
void reorderAndNormalize(Entry* block, int32_t width, int32_t length, ert_TmplArr<Entry>& row) {
  row.sizeForOverwrite(ert_sizeProduct(width, length));
  std::copy(block, block + row.size(), row.data());
  for (int32_t x = 0; x < width; ++x) {
    float squares = 0;
    for (int32_t i = 0; i < length; ++i) {
      const float a = magnitudeOf(row[i * width + x]);
      squares += a * a;
    }
    const auto factor =
        squares > 0 ? static_cast<float>(1 / std::sqrt(static_cast<double>(squares))) : 1.f;
    for (int32_t i = 0; i < length; ++i) block[x * length + i] = scaled(row[i * width + x], factor);
  }
}

// How a t x t response is spread over N x N pixels: R pixels per sample, rows r and r + 1 mixed
// by the weight fy / R.
struct Upsampling {
  int32_t factor;  // R
  int32_t shift;   // h, with R = 2^h

  Upsampling(int32_t rawWidth, int32_t width) : factor(width / rawWidth), shift(1) {
    while ((1 << shift) < factor - 1) ++shift;
  }
};

template <class Raw>
void checkUpsampling(const Raw& raw, int32_t wavelet, int32_t width, int32_t length,
                     const char* className, const char* imageName) {
  // An empty response is refused with the larger ones: it would give no samples per pixel.
  if (raw.width() > width || raw.width() <= 0) {
    throw ert_RangeError(
        "void %s::upsampleAlign( int32 kernelA, const eim_FloatImage& rawImageA, %s& cueImgA ) : "
        "rawImageA larger than cueImgA",
        className, imageName);
  }
  if (wavelet >= length) {
    throw ert_RangeError(
        "void %s::upsampleAlign( int32 kernelA, const eim_FloatImage& rawImageA, %s& cueImgA ) : "
        "kernelA >= cueImageA.cueSize()",
        className, imageName);
  }
}

// Up-samples the response of one wavelet bilinearly and periodically into the staging rows, and
// puts back the carrier exp(i (ox x + oy (N - y))) by which it was demodulated.
void upsampleAlign(int32_t wavelet, const eim_AbsPhaseImage& raw, const ets_Float2DVec& offset,
                   ebs_AbsPhase* jets, int32_t width, int32_t length) {
  checkUpsampling(raw, wavelet, width, length, "egc_APhHomTrf", "egc_APhHomCueImag");
  const int32_t t = raw.width();
  const int64_t rowStride = int64_t{width} * length;
  if (t == width) {
    if (offset.sqrNorm() > 0) {
      // The file and line are the place that this message has always named, part of its text.
      throw ert_Error(
          "void egc_APhHomTrf::upsampleAnPhaseCorrection(): (file %s, line %i) no shrinking but "
          "kOffsetA != 0",
          "vision/ardel_legacy/Kernel/common/src/GaborCue/APhHomTrf", 79);
    }
    for (int32_t y = 0; y < width; ++y) {
      std::copy(raw.row(y), raw.row(y) + width, jets + y * rowStride + int64_t{wavelet} * width);
    }
    return;
  }
  const Upsampling up(t, width);
  const int32_t perPixel = phaseUnits(offset.x);
  const int32_t perSample = phaseUnits(offset.x * up.factor);
  for (int32_t y = 0; y < width; ++y) {
    const int32_t rowPhase = phaseUnits((width - y) * offset.y);
    const int32_t r = y >> up.shift;
    const int32_t fy = y & (up.factor - 1);
    const float wy = static_cast<float>(fy) / up.factor;
    const ebs_AbsPhase* upper = raw.row(r);
    const ebs_AbsPhase* lower = raw.row((r + 1) % t);
    const auto sampleAt = [&](int32_t j) {
      if (fy == 0) return upper[j];
      const float a = wy * lower[j].abs + (1 - wy) * upper[j].abs;
      const int32_t p = upper[j].phase.angle +
                        fy * residual(lower[j].phase.angle - upper[j].phase.angle, up.shift);
      return ebs_AbsPhase(a, ebs_Phase(p));
    };
    ebs_AbsPhase* out = jets + y * rowStride + int64_t{wavelet} * width;
    ebs_AbsPhase left = sampleAt(0);
    for (int32_t j = 0; j < t; ++j) {
      const ebs_AbsPhase right = sampleAt((j + 1) % t);
      const float step = (right.abs - left.abs) / up.factor;
      const int32_t phaseStep = residual(right.phase.angle - left.phase.angle, up.shift) + perPixel;
      const int32_t base = left.phase.angle + rowPhase + j * perSample;
      float magnitude = left.abs;
      for (int32_t k = 0; k < up.factor; ++k) {
        out[j * up.factor + k] = ebs_AbsPhase(magnitude, ebs_Phase(base + k * phaseStep));
        magnitude += step;
      }
      left = right;
    }
  }
}

void upsampleAlign(int32_t wavelet, const eim_FloatImage& raw, float* jets, int32_t width,
                   int32_t length) {
  checkUpsampling(raw, wavelet, width, length, "egc_AbsHomTrf", "egc_AbsHomCueImag");
  const int32_t t = raw.width();
  const int64_t rowStride = int64_t{width} * length;
  if (t == width) {
    for (int32_t y = 0; y < width; ++y) {
      std::copy(raw.row(y), raw.row(y) + width, jets + y * rowStride + int64_t{wavelet} * width);
    }
    return;
  }
  const Upsampling up(t, width);
  for (int32_t y = 0; y < width; ++y) {
    const int32_t r = y >> up.shift;
    const int32_t fy = y & (up.factor - 1);
    const float wy = static_cast<float>(fy) / up.factor;
    const float* upper = raw.row(r);
    const float* lower = raw.row((r + 1) % t);
    const auto sampleAt = [&](int32_t j) {
      return fy == 0 ? upper[j] : wy * lower[j] + (1 - wy) * upper[j];
    };
    float* out = jets + y * rowStride + int64_t{wavelet} * width;
    float left = sampleAt(0);
    for (int32_t j = 0; j < t; ++j) {
      const float right = sampleAt((j + 1) % t);
      const float step = (right - left) / up.factor;
      float magnitude = left;
      for (int32_t k = 0; k < up.factor; ++k) {
        out[j * up.factor + k] = magnitude;
        magnitude += step;
      }
      left = right;
    }
  }
}

}  // namespace

template <class Trafo>
void egc_JetTrafo::describeCommon(ebs_Schema<Trafo>& s) {
  s.version(100);
  s.field("gabor param = ", &Trafo::gaborParamE);
  s.afterChange([](Trafo& self) { self.initializedE = false; });
}

// --- the shared part

bool egc_JetTrafo::matches(const evc_Trafo& other) const {
  if (!ebs_isKindOf(other, classId())) return false;
  const auto& trafo = static_cast<const egc_JetTrafo&>(other);
  if (!(gaborParamE == trafo.gaborParamE)) return false;
  if (!initializedE || !trafo.initializedE) return true;
  return frqTrafoE.imageWidth() == trafo.frqTrafoE.imageWidth();
}

bool egc_JetTrafo::equals(const ebs_Object& other) const {
  const auto* trafo = dynamic_cast<const evc_Trafo*>(&other);
  return trafo && ebs_isKindOf(other, classId()) && matches(*trafo);
}

void egc_JetTrafo::checkOutput(const evc_CueImage& output, const char* signature) const {
  if (!ebs_isKindOf(output, cueImageClassId())) {
    throw ert_Error("%s: outCueImageA '%s' must be '%s'", signature, output.className(),
                    cueImageClassId().name());
  }
}

void egc_JetTrafo::prepare(const eim_Image& image) const {
  if (!initializedE || frqTrafoE.imageWidth() != image.width()) {
    frqTrafoE.init(gaborParamE, image.width());
    initializedE = true;
  }
}

// Taken after the output is sized, so an image the frequency transform refuses (not square)
// leaves the output sized for it and unfilled.
void egc_JetTrafo::takeSpectrum(const eim_Image& image) const {
  frqTrafoE.createFrqImage(image, spectrumE);
}

void egc_JetTrafo::filter(int32_t wavelet, eim_Image& response) const {
  frqTrafoE.filterImage(wavelet, spectrumE, response);
}

// --- egc_APhHomTrf

EBS_DEFINE_CLASS(egc_APhHomTrf);

void egc_APhHomTrf::describe(ebs_Schema<Self>& s) { describeCommon(s); }

const ebs_ClassId& egc_APhHomTrf::cueImageClassId() const {
  return egc_APhHomCueImg::staticClassId();
}

evc_CueImage& egc_APhHomTrf::transform(const eim_Image& image, evc_CueImage& output) const {
  checkOutput(output,
              "evc_CueImage& egc_APhHomTrf::transform( const eim_Image& imageA, "
              "evc_CueImage& outCueImageA ) const");
  prepare(image);
  auto& jetImage = static_cast<egc_APhHomCueImg&>(output);
  const int32_t width = image.width();
  jetImage.init(width, image.height(), gaborParamE);
  takeSpectrum(image);
  egc_APhHomCueArr& jets = jetImage.jets();
  const int32_t length = jets.jetLength();
  for (int32_t i = 0; i < length; ++i) {
    filter(i, rawE);
    upsampleAlign(i, rawE, frqTrafoE.kernel(i).kOffset(), jets.data(), width, length);
  }
  for (int32_t y = 0; y < width; ++y) {
    reorderAndNormalize(jets.data() + int64_t{y} * width * length, width, length, rowE);
  }
  return output;
}

// --- egc_AbsHomTrf

EBS_DEFINE_CLASS(egc_AbsHomTrf);

void egc_AbsHomTrf::describe(ebs_Schema<Self>& s) { describeCommon(s); }

const ebs_ClassId& egc_AbsHomTrf::cueImageClassId() const {
  return egc_AbsHomCueImg::staticClassId();
}

evc_CueImage& egc_AbsHomTrf::transform(const eim_Image& image, evc_CueImage& output) const {
  checkOutput(output,
              "evc_CueImage& egc_AbsHomTrf::transform( const eim_Image& imageA, "
              "evc_CueImage& outCueImageA ) const");
  prepare(image);
  auto& jetImage = static_cast<egc_AbsHomCueImg&>(output);
  const int32_t width = image.width();
  jetImage.init(width, image.height(), gaborParamE);
  takeSpectrum(image);
  egc_AbsHomCueArr& jets = jetImage.jets();
  const int32_t length = jets.jetLength();
  for (int32_t i = 0; i < length; ++i) {
    filter(i, rawE);
    upsampleAlign(i, rawE, jets.data(), width, length);
  }
  for (int32_t y = 0; y < width; ++y) {
    reorderAndNormalize(jets.data() + int64_t{y} * width * length, width, length, rowE);
  }
  return output;
}

// --- egc_APhPyrTrf

EBS_DEFINE_CLASS(egc_APhPyrTrf);

void egc_APhPyrTrf::describe(ebs_Schema<Self>& s) { describeCommon(s); }

const ebs_ClassId& egc_APhPyrTrf::cueImageClassId() const {
  return egc_APhPyrCueImg::staticClassId();
}

evc_CueImage& egc_APhPyrTrf::transform(const eim_Image& image, evc_CueImage& output) const {
  checkOutput(output,
              "evc_CueImage& egc_APhPyrTrf::transform( const eim_Image& imageA, "
              "evc_CueImage& outCueImageA ) const");
  prepare(image);
  kOffsetArrE.size(frqTrafoE.kernelCount());
  for (int32_t i = 0; i < frqTrafoE.kernelCount(); ++i)
    kOffsetArrE[i] = frqTrafoE.kernel(i).kOffset();
  auto& jetImage = static_cast<egc_APhPyrCueImg&>(output);
  jetImage.init(image.width(), image.height(), gaborParamE, kOffsetArrE);
  takeSpectrum(image);
  for (int32_t i = 0; i < jetImage.responseCount(); ++i) {
    filter(i, jetImage.response(i));
    phaseCorrection(jetImage.response(i), kOffsetArrE[i], image.width());
  }
  jetImage.updateLevels();
  return output;
}

void egc_APhPyrTrf::phaseCorrection(eim_AbsPhaseImage& response, const ets_Float2DVec& offset,
                                    int32_t imageWidth) {
  const int32_t t = response.width();
  if (t == 0) {
    throw ert_RangeError(
        "egc_APhPyrTrf::phaseCorrection( eim_AbsPhaseImage&, const ets_Float2DVec&, int32 ): "
        "width of subsampled image is zero");
  }
  if (offset.x == 0 && offset.y == 0) return;
  const int32_t factor = imageWidth / t;
  const int32_t perSample = phaseUnits(factor * offset.x);
  for (int32_t i = 0; i < response.height(); ++i) {
    int32_t phase = static_cast<uint16_t>(phaseUnits(factor * offset.y * (t - i)));
    ebs_AbsPhase* row = response.row(i);
    for (int32_t j = 0; j < t; ++j) {
      row[j].phase = ebs_Phase(row[j].phase.angle + phase);
      phase += perSample;
    }
  }
}

// --- egc_AbsPyrTrf

EBS_DEFINE_CLASS(egc_AbsPyrTrf);

void egc_AbsPyrTrf::describe(ebs_Schema<Self>& s) {
  describeCommon(s);
  s.field("sub pixel precision = ", &Self::subPixelPrecisionE);
}

const ebs_ClassId& egc_AbsPyrTrf::cueImageClassId() const {
  return egc_AbsPyrCueImg::staticClassId();
}

bool egc_AbsPyrTrf::matches(const evc_Trafo& other) const {
  return egc_JetTrafo::matches(other) &&
         static_cast<const egc_AbsPyrTrf&>(other).subPixelPrecisionE == subPixelPrecisionE;
}

evc_CueImage& egc_AbsPyrTrf::transform(const eim_Image& image, evc_CueImage& output) const {
  checkOutput(output,
              "evc_CueImage& egc_AbsPyrTrf::transform( const eim_Image& imageA, "
              "evc_CueImage& outCueImageA ) const");
  prepare(image);
  auto& jetImage = static_cast<egc_AbsPyrCueImg&>(output);
  jetImage.init(image.width(), image.height(), gaborParamE);
  jetImage.subPixelPrecision(subPixelPrecisionE);
  takeSpectrum(image);
  for (int32_t i = 0; i < jetImage.responseCount(); ++i) filter(i, jetImage.response(i));
  jetImage.updateLevels();
  return output;
}

// --- egc_APhSpcTrf

EBS_DEFINE_CLASS(egc_APhSpcTrf);

void egc_APhSpcTrf::describe(ebs_Schema<Self>& s) { describeCommon(s); }

const ebs_ClassId& egc_APhSpcTrf::cueImageClassId() const {
  return egc_APhSpcCueImg::staticClassId();
}

bool egc_APhSpcTrf::matches(const evc_Trafo& other) const {
  return ebs_isKindOf(other, classId()) &&
         static_cast<const egc_APhSpcTrf&>(other).gaborParamE == gaborParamE;
}

evc_CueImage& egc_APhSpcTrf::transform(const eim_Image& image, evc_CueImage& output) const {
  checkOutput(output,
              "evc_CueImage& egc_APhSpcTrf::transform( const eim_Image&, evc_CueImage& "
              "outCueImageA ) const");
  static_cast<egc_APhSpcCueImg&>(output).setImage(image, gaborParamE);
  return output;
}

// --- the choice of transform

ebs_ObjectPtr egc_createTrafo(const ebs_ClassId& cueClass, const egc_GaborParam& gaborParam,
                              int32_t precision) {
  ebs_ObjectPtr trafo;
  if (cueClass.isDerivedFrom(egc_AbsCue::staticClassId())) {
    if (precision == 0 || precision == 2) {
      auto pyramidal = ert_make<egc_AbsPyrTrf>();
      pyramidal->subPixelPrecisionE = precision == 2;
      trafo = pyramidal;
    } else if (precision == 1) {
      trafo = ert_make<egc_AbsHomTrf>();
    } else {
      trafo = ert_make<egc_APhSpcTrf>();
    }
  } else if (cueClass.isDerivedFrom(egc_APhCue::staticClassId())) {
    if (precision == 0) {
      trafo = ert_make<egc_APhPyrTrf>();
    } else if (precision == 1) {
      trafo = ert_make<egc_APhHomTrf>();
    } else {
      trafo = ert_make<egc_APhSpcTrf>();
    }
  } else {
    throw ert_Error(
        "ebs_ObjectPtr egc_createTrafo( const ebs_ClassId& cueCidA, const egc_GaborParam& "
        "gaborParamA, int32 precisionA ): cannot create trfo object for cue '%s' ",
        cueClass.name());
  }
  static_cast<egc_JetTrafo&>(*trafo).gaborParam(gaborParam);
  return trafo;
}

}  // namespace pictor
