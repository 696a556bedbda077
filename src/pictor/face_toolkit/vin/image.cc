#include "pictor/face_toolkit/vin/image.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vin_ImageSize);

void vin_ImageSize::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.equalsDerived();
  s.braced();
  s.field("w = ", &Self::w);
  s.field("h = ", &Self::h);
}

bool vin_ImageSize::contains(const vin_Offset& offset, const vin_ImageSize& size) const {
  return offset.x >= 0 && offset.y >= 0 && int64_t{w} >= int64_t{offset.x} + size.w &&
         int64_t{h} >= int64_t{offset.y} + size.h;
}

namespace {

[[noreturn]] void throwOutside(const char* signature, int64_t x, int64_t y, int64_t w, int64_t h,
                               int32_t imageWidth, int32_t imageHeight) {
  throw ert_Error("%s:\noffset (%i,%i) and area (%i,%i) does not fit into image (%i,%i)", signature,
                  x, y, w, h, imageWidth, imageHeight);
}

}  // namespace

void vin_requireInside(const char* signature, int64_t x, int64_t y, int64_t w, int64_t h,
                       int32_t imageWidth, int32_t imageHeight) {
  // A negative area would give the copy a negative size; it is refused like one that does not
  // fit.
  if (x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= imageWidth && y + h <= imageHeight) return;
  throwOutside(signature, x, y, w, h, imageWidth, imageHeight);
}

// ---- vin_Image ----

EBS_DEFINE_VALUE_CLASS(vin_Image);

void vin_Image::describe(ebs_Schema<Self>& s) {
  // The stream form is the float image's, under this class's name.
  s.assigner([](Self& self, const ebs_Object& other) {
    const auto* image = ebs_cast<eim_FloatImage>(&other);
    if (!image) ebs_throwCannotConvert(other, staticClassId(), ebs_ConvertText::kSpaced);
    if (image != &self) static_cast<eim_FloatImage&>(self) = *image;
  });
}

void vin_Image::init(int32_t w, int32_t h, float value) {
  size(w, h);
  fill(value);
}

namespace {

template <class Combine>
vin_Image& combineImages(vin_Image& self, const vin_Image& image, const char* signature,
                         Combine combine) {
  if (self.size() != image.size()) {
    throw ert_Error("%s:\nimages differ in size (%i vs. %i)", signature, self.size(), image.size());
  }
  float* values = self.data();
  const float* others = image.data();
  for (int32_t i = 0; i < self.size(); ++i) values[i] = combine(values[i], others[i]);
  return self;
}

}  // namespace

vin_Image& vin_Image::operator+=(const vin_Image& image) {
  return combineImages(*this, image, "vin_Image& operator+=( const vin_Image& imageA )",
                       [](float a, float b) { return a + b; });
}

vin_Image& vin_Image::operator-=(const vin_Image& image) {
  return combineImages(*this, image, "vin_Image& operator-=( const vin_Image& imageA )",
                       [](float a, float b) { return a - b; });
}

float vin_Image::dotProduct(const vin_Image& image) const {
  return ebs_dotProduct(data(), image.data(), size());
}

float vin_Image::correlate(const vin_Offset& offset, const vin_Image& kernel) const {
  double sum = 0;
  for (int32_t r = 0; r < kernel.height(); ++r) {
    sum += ebs_dotProduct(kernel.row(r), row(offset.y + r) + offset.x, kernel.width());
  }
  return static_cast<float>(sum);
}

float vin_Image::windowMax(const vin_Offset& offset, const ets_Int2DVec& step,
                           const vin_ImageSize& area) const {
  float largest = -FLT_MAX;
  for (int32_t j = 0; j < area.h; ++j) {
    const float* values = row(offset.y + j * step.y) + offset.x;
    for (int32_t i = 0; i < area.w; ++i) largest = std::max(largest, values[i * step.x]);
  }
  return largest;
}

namespace {

// The block that strided bundle sampling reads: bundle x ((size.w - 1) step.x + 1) columns by
// (size.h - 1) step.y + 1 rows.
struct SampledBlock {
  int64_t columns;
  int64_t rows;
};

SampledBlock sampledBlock(const ets_Int2DVec& step, const vin_ImageSize& size, int32_t bundle) {
  return {int64_t{bundle} * ((int64_t{size.w} - 1) * step.x + 1),
          (int64_t{size.h} - 1) * step.y + 1};
}

// Both image classes sample alike; Image has width(), height(), row(y) and size(w, h).
template <class Image, class Resize>
void copyBlock(const Image& source, const vin_Offset& offset, const vin_ImageSize& size,
               Image& target, const char* signature, Resize resize) {
  vin_requireInside(signature, offset.x, offset.y, size.w, size.h, source.width(), source.height());
  resize(target, size.w, size.h);
  for (int32_t j = 0; j < size.h; ++j) {
    std::copy_n(source.row(offset.y + j) + offset.x, size.w, target.row(j));
  }
}

template <class Image, class Resize>
void sampleBundles(const Image& source, const vin_Offset& offset, const ets_Int2DVec& step,
                   const vin_ImageSize& size, int32_t bundle, Image& target, const char* signature,
                   Resize resize) {
  const SampledBlock block = sampledBlock(step, size, bundle);
  // No samples in a row or column leave a block of less than no columns or rows once the step
  // exceeds 1; it fits wherever its end does, and nothing is read. Negative sizes are refused,
  // as the result would have a negative size, and so are negative steps, which would read before
  // the offset.
  if (size.w < 0 || size.h < 0 || bundle < 0 || step.x < 0 || step.y < 0 || offset.x < 0 ||
      offset.y < 0 || offset.x + block.columns > source.width() ||
      offset.y + block.rows > source.height()) {
    throwOutside(signature, offset.x, offset.y, block.columns, block.rows, source.width(),
                 source.height());
  }
  resize(target, bundle * size.w, size.h);
  for (int32_t j = 0; j < size.h; ++j) {
    const auto* in = source.row(offset.y + step.y * j) + offset.x;
    auto* out = target.row(j);
    for (int32_t i = 0; i < size.w; ++i) {
      std::copy_n(in + int64_t{bundle} * step.x * i, bundle, out + int64_t{bundle} * i);
    }
  }
}

const auto resizeFloat = [](vin_Image& image, int32_t w, int32_t h) { image.size(w, h); };

}  // namespace

void vin_Image::getSubImage(const vin_Offset& offset, const vin_ImageSize& size,
                            vin_Image& image) const {
  copyBlock(*this, offset, size, image,
            "void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, "
            "vin_Image& imageA ) const",
            resizeFloat);
}

void vin_Image::getSubImage(const vin_Offset& offset, const ets_Int2DVec& step,
                            const vin_ImageSize& size, int32_t bundle, vin_Image& image) const {
  sampleBundles(*this, offset, step, size, bundle, image,
                "void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Image& imageA ) const",
                resizeFloat);
}

vin_Image& vin_Image::refFromVec(int32_t w, int32_t h, const ets_FloatVec& vec) {
  // Two negative sizes whose product is the vector's size would make an image of negative size.
  if (int64_t{w} * h != vec.size() || w < 0 || h < 0) {
    throw ert_Error(
        "%s:\n vector size (%i) differs from required size (%ix%i)",
        "vin_Image& vin_Image::refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA )",
        vec.size(), w, h);
  }
  // The image only reads through the reference.
  pixelsE.attach(const_cast<float*>(vec.data()), vec.size());
  widthE = w;
  heightE = h;
  return *this;
}

void vin_Image::copyToVec(ets_FloatVec& vec) const { vec.assignValues(data(), size()); }

bool vin_Image::hasNaN() const {
  return std::any_of(data(), data() + size(), [](float value) { return std::isnan(value); });
}

// ---- vin_Int8Image ----

EBS_DEFINE_VALUE_CLASS(vin_Int8Image);

void vin_Int8Image::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeBody, &Self::readBody);
  s.assignFrom<vin_Image>([](Self& self, const vin_Image& image) { self.fromFloat(image); });
}

void vin_Int8Image::writeBody(esm_OutStream& out) const {
  out.label("{\n").indent();
  out.field("width =  ", widthE);
  out.field("height = ", heightE);
  out.field("exp =    ", expE);
  if (out.isText()) {
    for (int32_t y = 0; y < heightE; ++y) {
      for (int32_t x = 0; x < widthE; ++x) {
        char text[16];
        std::snprintf(text, sizeof text, "% 4i ", row(y)[x]);
        out.label(text);
      }
      out.label("\n");
    }
  } else {
    out.writeBytes(data(), valuesE.size());
  }
  out.outdent();
  out.label("}\n");
}

void vin_Int8Image::readBody(esm_InStream& in) {
  in.label("{");
  int32_t width = 0;
  int32_t height = 0;
  int32_t exp = 0;
  in.field("width =", width);
  in.field("height =", height);
  in.field("exp =", exp);
  // A stored negative size would give the image a negative size and no values to read.
  if (width < 0 || height < 0) in.parseError("image size %ix%i is negative", width, height);
  in.checkCount(int64_t{width} * height, 1);
  ert_TmplArr<int8_t> values(width * height);
  if (in.isText()) {
    for (int8_t& value : values) value = in.value<int8_t>();
  } else {
    in.readBytes(values.data(), values.size());
  }
  in.label("}");
  valuesE.swap(values);
  widthE = width;
  heightE = height;
  expE = exp;
}

void vin_Int8Image::init(int32_t w, int32_t h, int8_t value, int32_t exp) {
  size(vin_ImageSize(w, h));
  fill(value, exp);
}

void vin_Int8Image::size(const vin_ImageSize& size) {
  valuesE.sizeForOverwrite(ert_sizeProduct(size.w, size.h));
  widthE = size.w;
  heightE = size.h;
}

void vin_Int8Image::fill(int8_t value, int32_t exp) {
  valuesE.fill(value);
  expE = exp;
}

namespace {

const auto resizeInt8 = [](vin_Int8Image& image, int32_t w, int32_t h) {
  image.size(vin_ImageSize(w, h));
};

}  // namespace

void vin_Int8Image::getSubImage(const vin_Offset& offset, const vin_ImageSize& size,
                                vin_Int8Image& image) const {
  copyBlock(*this, offset, size, image,
            "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& "
            "sizeA, vin_Int8Image& imageA ) const",
            resizeInt8);
  image.expE = expE;
}

void vin_Int8Image::getSubImage(const vin_Offset& offset, const ets_Int2DVec& step,
                                const vin_ImageSize& size, int32_t bundle,
                                vin_Int8Image& image) const {
  sampleBundles(*this, offset, step, size, bundle, image,
                "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Int8Image& imageA ) const",
                resizeInt8);
  image.expE = expE;
}

int32_t vin_Int8Image::dotProduct(const vin_Int8Image& image) const {
  return ebs_dotProduct(data(), image.data(), valuesE.size());
}

void vin_Int8Image::toFloat(ets_FloatVec& vec) const {
  vec.size(valuesE.size());
  const double scale = std::ldexp(1.0, expE);
  for (int32_t i = 0; i < valuesE.size(); ++i) {
    vec[i] = static_cast<float>(valuesE[i] * static_cast<float>(scale));
  }
}

namespace {

int8_t quantised(float value, float scale) {
  const float x = scale * value;
  if (x < -128) return -128;
  if (x > 127) return 127;
  if (std::isnan(x)) return 0;
  return static_cast<int8_t>(std::nearbyint(x));
}

}  // namespace

void vin_Int8Image::fromFloat(const vin_Image& image, int32_t exp) {
  size(vin_ImageSize(image.width(), image.height()));
  expE = exp;
  const auto scale = static_cast<float>(std::ldexp(1.0, -exp));
  const float* values = image.data();
  for (int32_t i = 0; i < valuesE.size(); ++i) valuesE[i] = quantised(values[i], scale);
}

int32_t vin_int8Exponent(float largestMagnitude) {
  // Zero, infinity and NaN have no exponent that would bring them into range; any one will do.
  if (!std::isfinite(largestMagnitude) || largestMagnitude <= 0) return 0;
  float m = largestMagnitude;
  int32_t exp = 0;
  while (m < 127) {
    exp -= 1;
    m *= 2;
  }
  while (m > 127) {
    exp += 1;
    m /= 2;
  }
  return exp;
}

void vin_Int8Image::fromFloat(const vin_Image& image) {
  const float largest = image.size() == 0 ? 0 : std::max(-image.min(), image.max());
  fromFloat(image, vin_int8Exponent(largest));
}

namespace {

// The window of w x h pixels of `bundle` channels whose first row starts at `values`.
template <int32_t W, int32_t H>
void bundleMax(const int8_t* values, int32_t rowLength, int32_t bundle, int32_t w, int32_t h,
               int8_t* out) {
  const int32_t width = W > 0 ? W : w;
  const int32_t height = H > 0 ? H : h;
  std::fill_n(out, bundle, int8_t{-128});
  for (int32_t j = 0; j < height; ++j, values += rowLength) {
    for (int32_t p = 0; p < width; ++p) {
      const int8_t* pixel = values + p * bundle;
      for (int32_t k = 0; k < bundle; ++k) out[k] = std::max(out[k], pixel[k]);
    }
  }
}

}  // namespace

void vin_Int8Image::windowMax(const vin_Offset& offset, int32_t bundle, const vin_ImageSize& area,
                              int8_t* out) const {
  const int8_t* values = row(offset.y) + offset.x;
  if (area.w == 2 && area.h == 2) {
    bundleMax<2, 2>(values, widthE, bundle, 2, 2, out);
  } else if (area.w == 3 && area.h == 3) {
    bundleMax<3, 3>(values, widthE, bundle, 3, 3, out);
  } else {
    bundleMax<0, 0>(values, widthE, bundle, area.w, area.h, out);
  }
}

bool vin_Int8Image::equals(const ebs_Object& other) const {
  const auto* image = ebs_cast<vin_Int8Image>(&other);
  return image && image->widthE == widthE && image->heightE == heightE && image->expE == expE &&
         valuesE.sameElements(image->valuesE);
}

void vin_Int8Image::clear() {
  valuesE.release();
  widthE = heightE = expE = 0;
}

// ---- the arrays ----

namespace {

template <class Arr>
void writeImages(const Arr& self, esm_OutStream& out) {
  out.label("{\n").indent();
  if (!out.isText()) out << int64_t{self.size()};
  for (const auto& image : self) image.write(out);
  out.outdent();
  out.label("}\n");
}

// Any object that the element class converts from; no object clears the element.
template <class Element>
void assignElement(Element& element, const ebs_Object* object) {
  if (object) {
    element.assignFrom(*object);
  } else {
    element.clear();
  }
}

template <class Arr>
void readImages(Arr& self, esm_InStream& in) {
  in.label("{");
  Arr images;
  if (in.isText()) {
    while (!in.match("}")) {
      if (in.eof()) in.parseError("'}' expected");
      ebs_ObjectRef ref;
      ref.read(in);
      assignElement(images.append({}), ref.get());
    }
  } else {
    const int64_t count = in.value<int64_t>();
    in.checkCount(count, 8);
    images.size(static_cast<int32_t>(count));
    for (auto& image : images) image.read(in);
  }
  self.swap(images);
}

template <class Arr>
void describeImages(ebs_Schema<Arr>& s) {
  s.version(100);
  s.equalsDerived();
  s.custom(writeImages<Arr>, readImages<Arr>);
  s.template assignFrom<ebs_ObjectCollection>([](Arr& self, const ebs_ObjectCollection& objects) {
    Arr images(objects.size());
    for (int32_t i = 0; i < objects.size(); ++i) {
      assignElement(images[i], objects.objectPtrAt(i).get());
    }
    self.swap(images);
  });
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(vin_ImageArr);
EBS_DEFINE_VALUE_CLASS(vin_Int8ImageArr);

void vin_ImageArr::describe(ebs_Schema<Self>& s) { describeImages(s); }
void vin_Int8ImageArr::describe(ebs_Schema<Self>& s) { describeImages(s); }

float vin_ImageArr::min() const {
  if (empty()) return 0;
  float least = FLT_MAX;
  for (const vin_Image& image : *this) {
    for (int32_t i = 0; i < image.size(); ++i) least = std::min(least, image.data()[i]);
  }
  return least;
}

float vin_ImageArr::max() const {
  if (empty()) return 0;
  float largest = -FLT_MAX;
  for (const vin_Image& image : *this) {
    for (int32_t i = 0; i < image.size(); ++i) largest = std::max(largest, image.data()[i]);
  }
  return largest;
}

bool vin_ImageArr::hasNaN() const {
  return std::any_of(begin(), end(), [](const vin_Image& image) { return image.hasNaN(); });
}

void vin_ImageArr::toInt8Arr(vin_Int8ImageArr& arr) const {
  arr.size(size());
  for (int32_t i = 0; i < size(); ++i) arr[i].fromFloat((*this)[i]);
}

}  // namespace pictor
