#include "pictor/face_toolkit/vpi/jpv_pre_image.h"

#include <cmath>
#include <string>

#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/file_stream.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpi/stored_planes.h"

namespace pictor {

// ---- vpi_JpvPreImage

EBS_DEFINE_CLASS(vpi_JpvPreImage);

namespace {

constexpr const char* kPreImageRead = "esm_InStream& vpi_JpvPreImage::read( esm_InStream& inA )";
constexpr const char* kGetUVByteImage =
    "void vpi_JpvPreImage::getUVByteImage( eim_UVByteImage& imageA ) const";
constexpr const char* kCreate =
    "void vpi_JpvPreImageCreator::createPreImage( const eim_Image& imageA, eim_PreImage& "
    "preImageA ) const";
constexpr const char* kRun = "void vpi_PreImageTest::run() const";

// The fields of a pre-image in the order of its record.
template <class PreImage, class Stream>
void streamFields(PreImage& preImage, Stream& stream) {
  stream.field("width =       ", preImage.widthE);
  stream.field("height =      ", preImage.heightE);
  stream.field("binary size = ", preImage.binarySizeE);
  stream.field("y data =      ", preImage.yDataE);
  stream.field("uv data =     ", preImage.uvDataE);
  stream.field("uv scale =    ", preImage.uvScaleE);
  stream.field("y param =     ", preImage.yParamE);
  stream.field("uv param =    ", preImage.uvParamE);
}

}  // namespace

void vpi_JpvPreImage::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =       ", &Self::widthE).textOnly();
  s.field("height =      ", &Self::heightE).textOnly();
  s.field("binary size = ", &Self::binarySizeE).textOnly();
  s.field("y data =      ", &Self::yDataE).textOnly();
  s.field("uv data =     ", &Self::uvDataE).textOnly();
  s.field("uv scale =    ", &Self::uvScaleE).textOnly();
  s.field("y param =     ", &Self::yParamE).textOnly();
  s.field("uv param =    ", &Self::uvParamE).textOnly();
  s.custom(&Self::writeRecord, &Self::readRecord).binaryOnly();
}

void vpi_JpvPreImage::writeRecord(esm_OutStream& out) const {
  vpi_writeFieldRecord(*this, out, [](auto& self, auto& stream) { streamFields(self, stream); });
}

void vpi_JpvPreImage::readRecord(esm_InStream& in) {
  vpi_readFieldRecord(*this, in, kPreImageRead,
                      [](auto& self, auto& stream) { streamFields(self, stream); });
}

void vpi_JpvPreImage::getByteImage(eim_ByteImage& image) const {
  vpi_Jpv(yParamE).decode(yDataE, image);
}

void vpi_JpvPreImage::getUVByteImage(eim_UVByteImage& image) const {
  vpi_decodeScaledChroma(vpi_Jpv(uvParamE), uvDataE, uvScaleE, yDataE, widthE, heightE, image,
                         kGetUVByteImage);
}

// ---- vpi_JpvPreImageCreator

EBS_DEFINE_CLASS(vpi_JpvPreImageCreator);

void vpi_JpvPreImageCreator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("allow color =  ", &Self::allowColorE);
  s.field("uv scale = ", &Self::uvScaleE);
  s.field("y param =  ", &Self::yParamE);
  s.field("uv param = ", &Self::uvParamE);
  s.field("y ref contrast = ", &Self::yRefContrastE);
}

const ebs_ClassId& vpi_JpvPreImageCreator::preImageClassId() const {
  return vpi_JpvPreImage::staticClassId();
}

void vpi_JpvPreImageCreator::createPreImage(const eim_Image& image, eim_PreImage& preImage) const {
  auto* target = ebs_cast<vpi_JpvPreImage>(&preImage);
  if (!target) throw ert_Error("%s:\nincorrect preImageA (%s)", kCreate, preImage.className());

  if (const auto* colour = ebs_cast<eim_RGBByteImage>(&image)) {
    createPreImage(eim_SegmLCByteImage(*colour), preImage);
    return;
  }
  const vpi_Planes planes = vpi_planesOf(image, allowColorE, kCreate);
  if (!planes.grey) throw ert_Error("%s:\nunsupported imageA (%s)", kCreate, image.className());
  const eim_ByteImage* grey = planes.grey;
  const eim_UVByteImage* chroma = planes.chroma;

  const float contrast = vpi_contrastFactor(*grey, yParamE.radiusE, yRefContrastE);
  const vpi_JpvParam greyParam = vpi_scaledSteps(yParamE, contrast);
  vpi_Jpv(greyParam).encode(*grey, target->yDataE);

  if (chroma) {
    vpi_checkChromaScale(uvScaleE, kCreate);
    if (uvScaleE < 1) {
      // The shrunk chroma is a local, not a member, so that one creator may serve several threads.
      eim_UVByteImage shrunk;
      vpi_scaleChroma(*chroma, uvScaleE,
                      static_cast<int32_t>(std::lround(chroma->width() * uvScaleE)),
                      static_cast<int32_t>(std::lround(chroma->height() * uvScaleE)), shrunk);
      vpi_Jpv(uvParamE).encodeUV(shrunk, target->uvDataE);
    } else {
      vpi_Jpv(uvParamE).encodeUV(*chroma, target->uvDataE);
    }
  } else {
    target->uvDataE.release();
  }

  target->widthE = grey->width();
  target->heightE = grey->height();
  target->uvScaleE = std::min(uvScaleE, 1.0f);
  target->yParamE = greyParam;
  target->uvParamE = uvParamE;
  target->binarySizeE = 0;
  target->binarySizeE = vpi_binaryLength(*target);
}

void vpi_JpvPreImageCreator::createPreImage(const char* fileName, eim_PreImage& preImage) const {
  const auto in = esm_openFile(fileName);
  eim_SegmLCByteImage image;
  *in >> image;
  createPreImage(image, preImage);
}

// ---- vpi_PreImageTest

EBS_DEFINE_CLASS(vpi_PreImageTest);

void vpi_PreImageTest::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("pre image creator = ", &Self::preImageCreatorE);
}

namespace {

// One channel of the test picture: (sin(a b / 1000) + 1) 120, truncated.
uint8_t testChannel(int32_t a, int32_t b) {
  const double angle = static_cast<double>(static_cast<float>(a * b)) * 0.001;
  return static_cast<uint8_t>(static_cast<float>(std::sin(angle) + 1) * 120.0f);
}

eim_RGBByteImage testPicture() {
  constexpr int32_t kWidth = 300;
  constexpr int32_t kHeight = 256;
  eim_RGBByteImage picture;
  picture.size(kWidth, kHeight);
  for (int32_t i = 0; i < kHeight; ++i) {
    for (int32_t j = 0; j < kWidth; ++j) {
      picture.at(j, i) = {testChannel(i, j), testChannel(i, i), testChannel(j, j)};
    }
  }
  return picture;
}

double rmsDifference(const eim_RGBByteImage& a, const eim_RGBByteImage& b) {
  double sum = 0;
  for (int32_t i = 0; i < a.size(); ++i) {
    const ebs_RGBByte& p = a.data()[i];
    const ebs_RGBByte& q = b.data()[i];
    for (const double difference : {p.r - q.r, p.g - q.g, p.b - q.b})
      sum += difference * difference;
  }
  return a.size() == 0 ? 0 : std::sqrt(sum / (3.0 * a.size()));
}

}  // namespace

void vpi_PreImageTest::run() const {
  constexpr double kMaxDeviation = 20;
  eim_RGBByteImage picture = testPicture();
  const auto* creator = ebs_cast<eim_PreImageCreator>(preImageCreatorE.get());
  if (!creator) throw ert_Error("%s:\nmissing or incorrect pre image creator", kRun);

  eim_RGBByteImage restored;
  creator->createPreImage(picture).object<eim_PreImage>().getRGBByteImage(restored);
  // A restored picture of another size deviates too; comparing it pixel by pixel would read past
  // its end.
  if (restored.width() != picture.width() || restored.height() != picture.height() ||
      rmsDifference(picture, restored) > kMaxDeviation) {
    throw ert_Error("%s:\nimages deviate significantly", kRun);
  }

  for (int32_t i = 0; i < 16; ++i) {
    const int32_t width = i % 4;
    const int32_t height = i / 4;
    picture.size(width, height);
    creator->createPreImage(picture).object<eim_PreImage>().getRGBByteImage(restored);
    if (restored.width() != width || restored.height() != height) {
      throw ert_Error("%s:\nsize mismatch", kRun);
    }
  }
}

}  // namespace pictor
