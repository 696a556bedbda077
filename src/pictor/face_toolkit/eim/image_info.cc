#include "pictor/face_toolkit/eim/image_info.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kVersion = 200;

}  // namespace

EBS_DEFINE_CLASS(eim_ImageInfo);

void eim_ImageInfo::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeInfo);
  s.reader(&Self::readInfo);
  s.copied(&Self::id);
  s.copied(&Self::sequenceNumber);
  s.copied(&Self::sequenceCounter);
  s.copied(&Self::imageNumber);
  s.copied(&Self::boundingBox);
  s.copied(&Self::boundingPolygon);
  s.copied(&Self::cameraParam);
  s.copied(&Self::imageTag);
  s.copied(&Self::principalMatrix);
  s.copied(&Self::acquisitionTime);
  s.copied(&Self::confidence);
  s.copied(&Self::backgroundSuppression);
  s.copied(&Self::histogramEqualization);
  s.tightConvertText();
}

eim_ImageInfo::eim_ImageInfo() {
  for (int32_t i = 0; i < 3; ++i) principalMatrix.m[i][i] = 1;
}

bool eim_ImageInfo::equals(const ebs_Object& other) const {
  const auto* info = ebs_cast<eim_ImageInfo>(&other);
  if (!info) return false;
  const double largest = std::max(std::fabs(confidence), std::fabs(info->confidence));
  return acquisitionTime.time() == info->acquisitionTime.time() && id == info->id &&
         sequenceNumber == info->sequenceNumber && sequenceCounter == info->sequenceCounter &&
         imageNumber == info->imageNumber && boundingBox.equals(info->boundingBox) &&
         boundingPolygon.equals(info->boundingPolygon) && cameraParam == info->cameraParam &&
         principalMatrix == info->principalMatrix && imageTag == info->imageTag &&
         std::fabs(confidence - info->confidence) <= 0.0001 * largest &&
         backgroundSuppression == info->backgroundSuppression &&
         histogramEqualization == info->histogramEqualization;
}

void eim_ImageInfo::clear() {
  imageTag = ebs_String();
  boundingPolygon.size(0);
}

void eim_ImageInfo::writeInfo(esm_OutStream& out) const {
  ebs_Object::write(out);
  if (!out.isText()) {
    out << kVersion << imageTag << acquisitionTime.time() << id << sequenceNumber << sequenceCounter
        << imageNumber;
    boundingBox.writeValue(out);
    out << boundingPolygon << cameraParam << principalMatrix << confidence << backgroundSuppression
        << histogramEqualization;
    return;
  }
  out.label("version = ") << ebs_Version(kVersion);
  out.label("\n");
  out.label("acquisition time = ") << acquisitionTime;
  out.label("image tag =        ");
  imageTag.writeText(out);
  out.label("\n");
  out.field("id =               ", id);
  out.field("sequence number =  ", sequenceNumber);
  out.field("sequence counter = ", sequenceCounter);
  out.field("image number =     ", imageNumber);
  out.label("bounding box:\n");
  boundingBox.writeValue(out);
  out.label("\n");
  out.label("bounding polygon =\n") << boundingPolygon;
  out.label("\n");
  out.label("camera param:\n") << cameraParam;
  out.label("\n");
  out.label("principal matrix:\n") << principalMatrix;
  out.label("\n");
  out.field("confidence =  ", confidence);
  out.field("background suppression =  ", backgroundSuppression);
  out.field("histogram equalization =  ", histogramEqualization);
}

void eim_ImageInfo::readInfo(esm_InStream& in) {
  ebs_Object::read(in);
  if (!in.isText()) {
    ebs_Version(kVersion).checkNewer(ebs_Version(in.value<int32_t>()), classId());
    in >> imageTag;
    acquisitionTime = ebs_Time(in.value<double>());
    in >> id >> sequenceNumber >> sequenceCounter >> imageNumber;
    boundingBox.readValue(in);
    in >> boundingPolygon >> cameraParam >> principalMatrix >> confidence >>
        backgroundSuppression >> histogramEqualization;
    return;
  }
  in.label("version =");
  ebs_Version(kVersion).checkNewer(in.value<ebs_Version>(), classId());
  in.label("acquisition time =") >> acquisitionTime;
  in.label("image tag =");
  in.skipBlanks();
  imageTag.readLine(in);
  in.field("id =", id);
  in.field("sequence number =", sequenceNumber);
  in.field("sequence counter =", sequenceCounter);
  in.field("image number =", imageNumber);
  in.label("bounding box:");
  boundingBox.readValue(in);
  in.field("bounding polygon =", boundingPolygon);
  in.field("camera param:", cameraParam);
  in.field("principal matrix:", principalMatrix);
  in.field("confidence =", confidence);
  in.field("background suppression =", backgroundSuppression);
  in.field("histogram equalization =", histogramEqualization);
}

}  // namespace pictor
