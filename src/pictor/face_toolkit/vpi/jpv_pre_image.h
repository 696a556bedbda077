// The compressed pre-image: a grey picture, and its chroma if it has one, coded with the block
// codec (block_codec.h), which the toolkit keeps with a template and turns back into a picture
// later. Its creator adapts the grey steps to the picture's contrast and may keep the chroma at a
// reduced scale.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/processing/self_test.h"
#include "pictor/face_toolkit/eim/pre_image.h"
#include "pictor/face_toolkit/vpi/block_codec.h"

namespace pictor {

// Binary, the fields stand in a record behind its length and before the sum of its bytes, which
// reading checks ("checksum test failed").
class vpi_JpvPreImage : public eim_PreImage {
  EBS_CLASS(vpi_JpvPreImage, eim_PreImage);

 public:
  EBS_ASSIGNS_THROUGH(eim_PreImage);

  vpi_JpvPreImage() = default;

  int32_t width() const override { return widthE; }
  int32_t height() const override { return heightE; }
  bool hasByteImage() const override { return true; }
  // Decodes the grey plane; throws what the codec throws.
  void getByteImage(eim_ByteImage& image) const override;
  bool hasUVByteImage() const override { return !uvDataE.empty(); }
  // Decodes the chroma, brought back to width x height when it was kept smaller; throws when
  // that is not the size of the coded grey plane. A grey pre-image has none and throws.
  void getUVByteImage(eim_UVByteImage& image) const override;

  bool hasBinarySize() const { return true; }
  // The length of the binary stream form, as creation measured it.
  int32_t binarySize() const { return binarySizeE; }

  int32_t widthE = 0;
  int32_t heightE = 0;
  int32_t binarySizeE = 0;
  ebs_ByteArr yDataE;
  ebs_ByteArr uvDataE;
  float uvScaleE = 1.0f;  // at most 1
  vpi_JpvParam yParamE;
  vpi_JpvParam uvParamE;

 private:
  void writeRecord(esm_OutStream& out) const;
  void readRecord(esm_InStream& in);
};

class vpi_JpvPreImageCreator : public eim_PreImageCreator {
  EBS_CLASS(vpi_JpvPreImageCreator, eim_PreImageCreator);

 public:
  vpi_JpvPreImageCreator() = default;

  const ebs_ClassId& preImageClassId() const override;
  using eim_PreImageCreator::createPreImage;
  // From a grey, luma/chroma or colour picture into a vpi_JpvPreImage. Throws ert_Error for
  // another pre-image class, another picture class, chroma of another size or offset, and a uv
  // scale of 0 or less; the pre-image may then hold partial data.
  void createPreImage(const eim_Image& image, eim_PreImage& preImage) const override;
  // From the luma/chroma picture stored in the file.
  void createPreImage(const char* fileName, eim_PreImage& preImage) const override;

  bool allowColorE = true;
  float uvScaleE = 1.0f;  // below 1 the chroma is shrunk before coding
  vpi_JpvParam yParamE;   // before the contrast adaptation
  vpi_JpvParam uvParamE;
  float yRefContrastE = -1.0f;  // 0 or less, or NaN: no adaptation
};

// Checks a pre-image creator on a colour test picture and on pictures of 0 x 0 to 3 x 3 pixels.
class vpi_PreImageTest : public ebs_Test {
  EBS_CLASS(vpi_PreImageTest, ebs_Test);

 public:
  vpi_PreImageTest() = default;
  // Throws ert_Error when the creator is missing, the colours deviate or a size is lost.
  void run() const override;

  ebs_ObjectRef preImageCreatorE;
};

}  // namespace pictor
