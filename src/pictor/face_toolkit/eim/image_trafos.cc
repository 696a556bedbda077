#include "pictor/face_toolkit/eim/image_trafos.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr int32_t kLevels = 256;

[[noreturn]] void unsupportedType(const char* operation, const eim_Image& image) {
  ebs_String name;
  name << image.imageType();
  throw ert_Error("eim_HistEqualization::equalize( %s ): image type \"%s\" not supported",
                  operation, name);
}

// Maps every pixel of `in` into `out` through the cumulative histogram of the counted pixels:
// value j becomes count(<= j) x 255 / total.
template <class Count>
void equalizeBy(const eim_ByteImage& in, eim_ByteImage& out, Count count) {
  int64_t histogram[kLevels] = {};
  count(histogram);
  int64_t total = 0;
  for (const int64_t bin : histogram) total += bin;
  uint8_t table[kLevels] = {};
  // 64-bit sums: counts of more than 8.4 million pixels times 255 overflow 32 bits.
  int64_t cumulative = 0;
  for (int32_t j = 0; j < kLevels && total > 0; ++j) {
    cumulative += histogram[j];
    table[j] = static_cast<uint8_t>(cumulative * 255 / total);
  }
  const eim_ByteImage copied = &in == &out ? in : eim_ByteImage();
  const eim_ByteImage& source = &in == &out ? copied : in;
  out.size(source.width(), source.height());
  for (int32_t i = 0; i < source.size(); ++i) out.data()[i] = table[source.data()[i]];
}

// The section clipped as the histogram forms take it: the far edges to the last pixel.
ets_IntRect clippedSection(const ets_IntRect& section, const eim_Image& image) {
  return {std::max(section.x1(), 0), std::max(section.y1(), 0),
          section.x2() >= image.width() ? image.width() - 1 : section.x2(),
          section.y2() >= image.height() ? image.height() - 1 : section.y2()};
}

const eim_ByteImage& bytesOf(const eim_Image& in, eim_Image& out, const char* operation) {
  if (in.imageType() != eim_BYTE_IMAGE || out.imageType() != eim_BYTE_IMAGE) {
    unsupportedType(operation, in);
  }
  return static_cast<const eim_ByteImage&>(in);
}

// out(i) = sum of kernel[j] x in(i - h + j) along one line of n values, terms outside left out.
void correlateLine(const float* in, int32_t n, int64_t stride, const ets_FloatVec& kernel,
                   float* out) {
  const int32_t taps = kernel.size();
  const int32_t h = taps / 2;
  for (int32_t i = 0; i < n; ++i) {
    float sum = 0;
    const bool interior = i >= h && i < n - h;
    if (interior) {
      // Groups of four products, then a pair when h is odd, then the last tap.
      const float* window = in + (i - h) * stride;
      int32_t j = 0;
      for (; j + 4 <= taps - 1; j += 4) {
        const float p0 = kernel[j] * window[j * stride];
        const float p1 = kernel[j + 1] * window[(j + 1) * stride];
        const float p2 = kernel[j + 2] * window[(j + 2) * stride];
        const float p3 = kernel[j + 3] * window[(j + 3) * stride];
        sum += (p1 + p0) + p2 + p3;
      }
      if (j + 2 <= taps - 1) {
        sum += kernel[j + 1] * window[(j + 1) * stride] + kernel[j] * window[j * stride];
        j += 2;
      }
      sum += kernel[j] * window[j * stride];
    } else {
      for (int32_t j = 0; j < taps; ++j) {
        const int32_t at = i - h + j;
        if (at >= 0 && at < n) sum += kernel[j] * in[at * stride];
      }
    }
    out[i * stride] = sum;
  }
}

// One pass of the separable filter along rows (`alongRows`) or columns.
void filterPass(const eim_FloatImage& in, const ets_FloatVec& kernel, bool alongRows,
                eim_FloatImage& out) {
  out.size(in.width(), in.height());
  const int32_t length = alongRows ? in.width() : in.height();
  if (kernel.size() > length) {
    out.fill(0);
    return;
  }
  if (kernel.size() == 1) {
    for (int32_t i = 0; i < in.size(); ++i) out.data()[i] = in.data()[i] * kernel[0];
    return;
  }
  const int32_t lines = alongRows ? in.height() : in.width();
  for (int32_t line = 0; line < lines; ++line) {
    const int64_t start = alongRows ? int64_t{line} * in.width() : line;
    const int64_t stride = alongRows ? 1 : in.width();
    correlateLine(in.data() + start, length, stride, kernel, out.data() + start);
  }
}

}  // namespace

EBS_DEFINE_ABSTRACT_CLASS(eim_ImageTrafo);

void eim_ImageTrafo::describe(ebs_Schema<Self>&) {}

bool eim_ImageTrafo::isSupported(const eim_Image&, const eim_Image&) const { return false; }

ebs_ObjectRef eim_ImageTrafo::process(const eim_Image& in) const {
  ebs_ObjectRef result(in.classId());
  process(in, static_cast<eim_Image&>(*result.get()));
  return result;
}

EBS_DEFINE_CLASS(eim_HistEqualization);

void eim_HistEqualization::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kBareValue);
}

bool eim_HistEqualization::isSupported(const eim_Image& in, const eim_Image& out) const {
  return ebs_isKindOf(in, eim_ByteImage::staticClassId()) &&
         ebs_isKindOf(out, eim_ByteImage::staticClassId());
}

void eim_HistEqualization::equalize(const eim_Image& in, eim_Image& out) {
  const eim_ByteImage& bytes = bytesOf(in, out, "const eim_Image&, eim_Image&");
  equalizeBy(bytes, static_cast<eim_ByteImage&>(out), [&](int64_t* histogram) {
    for (int32_t i = 0; i < bytes.size(); ++i) ++histogram[bytes.data()[i]];
  });
}

void eim_HistEqualization::equalize(const eim_Image& in, const ets_IntRect& section,
                                    eim_Image& out) {
  const eim_ByteImage& bytes = bytesOf(in, out, "const eim_Image&, const ets_IntRect&, eim_Image&");
  if (section.isEmpty()) {
    out = in;
    return;
  }
  const ets_IntRect counted = clippedSection(section, in);
  equalizeBy(bytes, static_cast<eim_ByteImage&>(out), [&](int64_t* histogram) {
    for (int32_t y = counted.y1(); y < counted.y2(); ++y) {
      for (int32_t x = counted.x1(); x < counted.x2(); ++x) ++histogram[bytes.at(x, y)];
    }
  });
}

void eim_HistEqualization::equalize(const eim_Image& in, const ets_FloatPolygon& polygon,
                                    eim_Image& out) {
  const eim_ByteImage& bytes =
      bytesOf(in, out, "const eim_Image&, const ets_FloatPolygon&, eim_Image&");
  if (polygon.area() == 0) {
    out = in;
    return;
  }
  const ets_IntRect counted = clippedSection(ets_IntRect(polygon.boundingBox()), in);
  equalizeBy(bytes, static_cast<eim_ByteImage&>(out), [&](int64_t* histogram) {
    for (int32_t y = counted.y1(); y < counted.y2(); ++y) {
      for (int32_t x = counted.x1(); x < counted.x2(); ++x) {
        if (polygon.contains(static_cast<float>(x), static_cast<float>(y)))
          ++histogram[bytes.at(x, y)];
      }
    }
  });
}

EBS_DEFINE_CLASS(eim_Sep2DConvolution);

void eim_Sep2DConvolution::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("x kernel = ", &Self::xKernelE);
  s.field("y kernel = ", &Self::yKernelE);
}

void eim_Sep2DConvolution::xKernel(const ets_FloatVec& kernel) {
  if (kernel.size() % 2 == 0) {
    throw ert_Error("eim_Sep2DConvolution::xKernel( const ets_FloatVec& ): illegal kernel size.\n");
  }
  xKernelE = kernel;
}

void eim_Sep2DConvolution::yKernel(const ets_FloatVec& kernel) {
  if (kernel.size() % 2 == 0) {
    throw ert_Error("eim_Sep2DConvolution::yKernel( const ets_FloatVec& ): illegal kernel size.\n");
  }
  yKernelE = kernel;
}

bool eim_Sep2DConvolution::equals(const ebs_Object&) const {
  throw ert_NotImplementedError(
      "eim_Sep2DConvolution::operator==( const ebs_Object& objectA ) const\n");
}

void eim_Sep2DConvolution::clear() {
  xKernelE.size(0);
  yKernelE.size(0);
  scratchE.clear();
}

bool eim_Sep2DConvolution::isSupported(const eim_Image& in, const eim_Image& out) const {
  return ebs_isKindOf(in, eim_FloatImage::staticClassId()) &&
         ebs_isKindOf(out, eim_FloatImage::staticClassId());
}

void eim_Sep2DConvolution::process(const eim_Image& in, eim_Image& out) const {
  constexpr const char* kSignature =
      "void eim_Sep2DConvolution::process( const eim_Image& inImageA, eim_Image& outImageA ) const";
  const auto* floats = ebs_cast<eim_FloatImage>(&in);
  if (!floats)
    throw ert_Error("%s:inImageA (%s) must be eim_FloatImage\n", kSignature, in.className());
  auto* target = ebs_cast<eim_FloatImage>(&out);
  if (!target)
    throw ert_Error("%s:outImageA (%s) must be eim_FloatImage\n", kSignature, out.className());
  // Even or empty kernels have no centre.
  if (xKernelE.size() % 2 == 0 || yKernelE.size() % 2 == 0) {
    throw ert_Error("%s: kernels need an odd number of taps", kSignature);
  }
  filterPass(*floats, xKernelE, true, scratchE);
  filterPass(scratchE, yKernelE, false, *target);
}

EBS_DEFINE_ABSTRACT_CLASS(eim_BackgrSuppr);

void eim_BackgrSuppr::describe(ebs_Schema<Self>& s) {
  s.assigner([](Self&, const ebs_Object&) {});
}

double eim_BackgrSuppr::toneDecFactor() const {
  throw ert_NotImplementedError("double eim_BackgrSuppr::toneDecFactor(): not implemented");
}

void eim_BackgrSuppr::toneDecFactor(double) {
  throw ert_NotImplementedError("void eim_BackgrSuppr::toneDecFactor( double ): not implemented");
}

EBS_DEFINE_CLASS(eim_BoundaryExtractor);

void eim_BoundaryExtractor::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("max arc error = ", &Self::maxArcError);
  s.tightConvertText();
  s.equalsDerived();
}

eim_BoundaryExtractor::eim_BoundaryExtractor() {
  kernelImageE.size(3, 3);
  kernelImageE.fill(-0.125f);
  kernelImageE.at(1, 1) = 1;
}

EBS_DEFINE_ABSTRACT_CLASS(eim_ImageVecMap);

void eim_ImageVecMap::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

ets_FloatVec eim_ImageVecMap::apply(const eim_Image& image) const {
  ets_FloatVec vector;
  map(image, vector);
  return vector;
}

}  // namespace pictor
