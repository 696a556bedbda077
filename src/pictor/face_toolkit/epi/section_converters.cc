#include "pictor/face_toolkit/epi/section_converters.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

// The box reduced by the sub bounding box, every step in float.
ets_FloatRect reducedBox(const ets_FloatRect& box, const ets_FloatRect& fraction) {
  const float w = box.width();
  const float h = box.height();
  return {box.x1() + w * fraction.x1(), box.y1() + h * fraction.y1(),
          box.x2() + (fraction.x2() - 1.0f) * w, box.y2() + (fraction.y2() - 1.0f) * h};
}

}  // namespace

// ---- epi_BckSupCnv

EBS_DEFINE_CLASS(epi_BckSupCnv);

void epi_BckSupCnv::describe(ebs_Schema<Self>& s) {
  s.version(200, ebs_VersionForm::kLabelledValue);
  s.field("action type =        ", &Self::actionTypeE);
  s.field("image section type = ", &Self::imageSectionTypeE);
  s.field("background suppression:\n", &Self::suppressorE);
  s.field("in image id =       ", &Self::inImageIdE);
  s.field("in image info id =  ", &Self::inImageInfoIdE);
  s.field("out image id =      ", &Self::outImageIdE);
  s.field("out image info id = ", &Self::outImageInfoIdE);
  s.field("sub bounding box:\n", &Self::subBoundingBoxE);
  epi_closingLine(s);
}

ets_IntPolygon epi_BckSupCnv::keptRegion(const eim_Image& image, const eim_ImageInfo& info) const {
  constexpr const char* kSignature = "void epi_BckSupCnv::inProcess() const";
  switch (imageSectionTypeE) {
    case epi_WHOLE_IMAGE:
      return ets_IntPolygon(eim_subRect(image.rect(), subBoundingBoxE));
    case epi_BOUNDING_POLYGON:
      if (info.boundingPolygon.empty())
        throw ert_Error("%s: no bounding polygon available", kSignature);
      return ets_IntPolygon(info.boundingPolygon);
    case epi_BOUNDING_BOX:
      return ets_IntPolygon(reducedBox(info.boundingBox, subBoundingBoxE));
    default:
      throw ert_Error("%s: unhandled image section type %s", kSignature,
                      epi_name(imageSectionTypeE));
  }
}

void epi_BckSupCnv::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  const ert_TmplPtr<eim_Image> held = epi_heldImage(carrier, inImageIdE);
  const eim_Image& input = *held;
  eim_ByteImage& output = carrier.set<eim_ByteImage>(outImageIdE);

  const eim_ImageInfo inputInfo =
      inImageInfoIdE == epi_UNUSED ? eim_ImageInfo() : carrier.imageInfo(inImageInfoIdE);
  eim_ImageInfo unusedInfo;
  eim_ImageInfo& outputInfo =
      outImageInfoIdE == epi_UNUSED ? unusedInfo : carrier.set<eim_ImageInfo>(outImageInfoIdE);
  outputInfo = inputInfo;

  if (actionTypeE != epi_ENFORCE && inputInfo.backgroundSuppression) return;
  suppressorE.suppress(input, keptRegion(input, inputInfo), output);
  outputInfo.backgroundSuppression = true;
}

// ---- epi_HstEquCnv

EBS_DEFINE_CLASS(epi_HstEquCnv);

void epi_HstEquCnv::describe(ebs_Schema<Self>& s) {
  s.version(200, ebs_VersionForm::kLabelledValue);
  s.field("action type =           ", &Self::actionTypeE);
  s.field("image section type =    ", &Self::imageSectionTypeE);
  s.field("in image id =           ", &Self::inImageIdE);
  s.field("in image info id =      ", &Self::inImageInfoIdE);
  s.field("out image id =          ", &Self::outImageIdE);
  s.field("out image info id =     ", &Self::outImageInfoIdE);
  s.field("histogram equalization:\n", &Self::equalizationE);
  epi_closingLine(s);
}

void epi_HstEquCnv::inProcess() const {
  constexpr const char* kSignature = "void epi_HstEquCnv::inProcess() const";
  epi_CommonDCR& carrier = inputDCR();
  // Unlike the class's other errors, the two missing-item texts carry no signature.
  if (!carrier.contains(inImageIdE)) {
    throw ert_Error("input image '%s' not found in data carrier", epi_name(inImageIdE));
  }
  if (!carrier.contains(inImageInfoIdE)) {
    throw ert_Error("input image info '%s' not found in data carrier", epi_name(inImageInfoIdE));
  }
  const ert_TmplPtr<eim_Image> held = epi_heldImage(carrier, inImageIdE);
  const eim_Image& input = *held;
  const eim_ImageInfo inputInfo = carrier.imageInfo(inImageInfoIdE);
  eim_ByteImage& output = carrier.set<eim_ByteImage>(outImageIdE);
  eim_ImageInfo& outputInfo = carrier.set<eim_ImageInfo>(outImageInfoIdE);
  outputInfo = inputInfo;

  if (actionTypeE != epi_ENFORCE && inputInfo.histogramEqualization) return;
  switch (imageSectionTypeE) {
    case epi_WHOLE_IMAGE:
      eim_HistEqualization::equalize(input, input.rect(), output);
      break;
    case epi_BOUNDING_POLYGON:
      if (inputInfo.boundingPolygon.empty())
        throw ert_Error("%s: no bounding polygon available", kSignature);
      eim_HistEqualization::equalize(input, inputInfo.boundingPolygon, output);
      break;
    case epi_BOUNDING_BOX:
      eim_HistEqualization::equalize(input, ets_IntRect(inputInfo.boundingBox), output);
      break;
    default:
      throw ert_Error("%s: unhandled image section type %s", kSignature,
                      epi_name(imageSectionTypeE));
  }
  outputInfo.histogramEqualization = true;
}

}  // namespace pictor
