#include "pictor/face_toolkit/eim/pyramidal_image.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kVersion = 100;

// Level k from level k - 1: each pixel the rounded mean of a 2 x 2 block.
void halve(const eim_ByteImage& from, eim_ByteImage& to) {
  for (int32_t y = 0; y < to.height(); ++y) {
    const uint8_t* top = from.row(2 * y);
    const uint8_t* bottom = from.row(2 * y + 1);
    uint8_t* out = to.row(y);
    for (int32_t x = 0; x < to.width(); ++x) {
      out[x] = static_cast<uint8_t>(
          (top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1] + 2) >> 2);
    }
  }
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(eim_PyramidalImage);

void eim_PyramidalImage::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writePyramid);
  s.reader(&Self::readPyramid);
  s.assigner([](Self& self, const ebs_Object& other) { self.assignObject(other); });
}

eim_PyramidalImage::eim_PyramidalImage() : baseClassE(&eim_ByteImage::staticClassId()) {
  levelsE.exactFit(true);
  levelsE.size(1);
}

eim_PyramidalImage::eim_PyramidalImage(const eim_PyramidalImage& other) : eim_PyramidalImage() {
  *this = other;
}

eim_PyramidalImage& eim_PyramidalImage::operator=(const eim_PyramidalImage& other) {
  *this = static_cast<const eim_Image&>(other);
  return *this;
}

eim_Image& eim_PyramidalImage::image(int32_t index) {
  return const_cast<eim_Image&>(static_cast<const eim_PyramidalImage&>(*this).image(index));
}

const eim_Image& eim_PyramidalImage::image(int32_t index) const {
  if (index < 0 || index >= depth()) {
    throw ert_RangeError(
        "const eim_Image& eim_PyramidalImage::image( int32 indexA ) const: indexA = %i is out of "
        "range [ 0, %i ]",
        index, depth() - 1);
  }
  if (!levelsE[index]) levelsE[index].create(*baseClassE);
  return *levelsE[index];
}

void eim_PyramidalImage::renewLevels() {
  for (eim_ImagePtr& level : levelsE) level.create(*baseClassE);
}

void eim_PyramidalImage::depth(int32_t depth) {
  if (depth == this->depth()) return;
  if (depth <= 0) {
    throw ert_RangeError(
        "void eim_PyramidalImage::depth( int32 depthA ): depthA = %i must be higher than 0", depth);
  }
  levelsE.exactFit(false);
  levelsE.size(depth);
}

void eim_PyramidalImage::size(int32_t width, int32_t height) {
  // Deep pyramids need sizes divisible by 2^(depth - 1); past 31 levels only 0 is.
  const int64_t divisor = int64_t{1} << std::min(depth() - 1, 62);
  if (width % divisor != 0 || height % divisor != 0) {
    throw ert_RangeError(
        "void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
        "depth %i from width = %i and height = %i",
        depth(), width, height);
  }
  for (int32_t k = 0; k < depth(); ++k) {
    image(k).size(k < 31 ? width >> k : 0, k < 31 ? height >> k : 0);
  }
}

void eim_PyramidalImage::clear() {
  levelsE.size(1);
  levelsE[0].create(*baseClassE);
}

eim_Image& eim_PyramidalImage::operator=(const eim_Image& other) {
  if (&other == this) return *this;
  if (other.containerType() == containerType()) {
    const auto& pyramid = static_cast<const eim_PyramidalImage&>(other);
    depth(pyramid.depth());
    return *this = pyramid.baseImage();
  }
  if (other.classId() != *baseClassE) {
    baseClassE = &other.classId();
    renewLevels();
  }
  if (width() != other.width() || height() != other.height()) size(other.width(), other.height());
  baseImage() = other;
  create();
  return *this;
}

bool eim_PyramidalImage::operator==(const eim_Image& other) const {
  if (other.imageType() != imageType()) return false;
  throw ert_NotImplementedError(
      "bool eim_PyramidalImage::operator==( const eim_PyramidalImage& /* pyramidalImageA */ ) "
      "const: not impleneted");
}

template <class Apply>
eim_Image& eim_PyramidalImage::combine(const eim_Image& other, const char* symbol, Apply apply) {
  if (other.containerType() != containerType()) {
    apply(baseImage(), other);
  } else {
    if (other.width() != width() || other.height() != height()) {
      throw ert_RangeError(
          "eim_Image& eim_PyramidalImage::operator%s( const eim_Image& imageA ): images differ in "
          "size",
          symbol);
    }
    apply(baseImage(), static_cast<const eim_PyramidalImage&>(other).baseImage());
  }
  create();
  return *this;
}

eim_Image& eim_PyramidalImage::operator+=(const eim_Image& other) {
  return combine(other, "+=", [](eim_Image& a, const eim_Image& b) { a += b; });
}

eim_Image& eim_PyramidalImage::operator-=(const eim_Image& other) {
  return combine(other, "-=", [](eim_Image& a, const eim_Image& b) { a -= b; });
}

eim_Image& eim_PyramidalImage::operator*=(const eim_Image& other) {
  return combine(other, "*=", [](eim_Image& a, const eim_Image& b) { a *= b; });
}

// Level by level rather than in bands of rows: each level is complete before the next reads it, so
// the pixels are the same. Each level is also sized from the one before it, so that a level kept
// from another depth, or one the accessor has just made empty, is not written past its end.
void eim_PyramidalImage::create() {
  if (depth() <= 1) return;
  if (baseClassE->isDerivedFrom(eim_SegmLCByteImage::staticClassId())) {
    for (int32_t k = 1; k < depth(); ++k) {
      static_cast<eim_SegmLCByteImage&>(image(k)).downsampleBy2(
          static_cast<const eim_SegmLCByteImage&>(image(k - 1)), eim_UV_SAMPLE_FAST);
    }
    return;
  }
  if (baseClassE->isDerivedFrom(eim_RGBByteImage::staticClassId())) {
    for (int32_t k = 1; k < depth(); ++k) {
      const auto& from = static_cast<const eim_RGBByteImage&>(image(k - 1));
      auto& to = static_cast<eim_RGBByteImage&>(image(k));
      to.size(from.width() / 2, from.height() / 2);
      for (int32_t y = 0; y < to.height(); ++y) {
        for (int32_t x = 0; x < to.width(); ++x) {
          const auto mean = [&](uint8_t ebs_RGBByte::*c) {
            return static_cast<uint8_t>((from.at(2 * x, 2 * y).*c + from.at(2 * x + 1, 2 * y).*c +
                                         from.at(2 * x, 2 * y + 1).*c +
                                         from.at(2 * x + 1, 2 * y + 1).*c + 2) >>
                                        2);
          };
          to.at(x, y) = {mean(&ebs_RGBByte::r), mean(&ebs_RGBByte::g), mean(&ebs_RGBByte::b)};
        }
      }
    }
    return;
  }
  if (!baseClassE->isDerivedFrom(eim_ByteImage::staticClassId())) {
    throw ert_Error(
        "void eim_PyramidalImage::create() : instance of baseImageL '%s' is not handled",
        baseClassE->name());
  }
  for (int32_t k = 1; k < depth(); ++k) {
    const auto& from = static_cast<const eim_ByteImage&>(image(k - 1));
    auto& to = static_cast<eim_ByteImage&>(image(k));
    to.size(from.width() / 2, from.height() / 2);
    halve(from, to);
  }
}

void eim_PyramidalImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  baseImage().paint(graphics, x, y);
}

void eim_PyramidalImage::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) const {
  baseImage().paint(graphics, x, y, width, height);
}

void eim_PyramidalImage::writePyramid(esm_OutStream& out) const {
  ebs_Object::write(out);
  out << ebs_Version(kVersion);
  throw ert_NotImplementedError(out.isText() ? "write(esm_OutStream& outA) not yet implemented"
                                             : "write( esm_OutStream& outA ) not yet implemented");
}

void eim_PyramidalImage::readPyramid(esm_InStream& in) {
  ebs_Object::read(in);
  ebs_Version(kVersion).readStored(in, classId());
  throw ert_NotImplementedError(in.isText() ? "read(esm_InStream& inA) not yet implemented"
                                            : "read( esm_InStream& inA ) not yet implemented");
}

}  // namespace pictor
