#include "pictor/face_toolkit/vfv/cue_models.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/strings.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kCueVersion = 103;
constexpr float kDefaultPrecision = 100;

// The text of an object on one line, as a cue's text form embeds its maps.
std::string oneLine(const ebs_Object& object) {
  ebs_String text;
  object.writeText(text);
  std::string line = text.c_str();
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

}  // namespace

// The cue.

EBS_DEFINE_VALUE_CLASS(vfv_CueInfo);

void vfv_CueInfo::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeCue);
  s.reader(&Self::readCue);
  s.equalsDerived();
}

float vfv_CueInfo::effRadius() const {
  float precision = precE;
  if (precision == 0) precision = kDefaultPrecision;
  // Written as "not at least 1" so that a NaN precision is refused too, not turned into a NaN
  // radius.
  if (!(precision >= 1)) {
    throw ert_Error("%s:\nprecision < 1", "float vfv_CueInfo::effRadius() const");
  }
  const auto lowestK = static_cast<float>(kE * std::pow(double{factorE}, levelsE - 1));
  return static_cast<float>(sigmaE * std::sqrt(2 * std::log(double{precision})) / lowestK);
}

void vfv_CueInfo::mirror(float xCenter) {
  spinE = -spinE;
  posE.x = static_cast<float>(2.0 * xCenter - posE.x);
  surfaceE.x = -surfaceE.x;
  angE = -angE;
}

int32_t vfv_CueInfo::jetSize() const { return levelsE * std::abs(spinE); }

void vfv_CueInfo::writeCue(esm_OutStream& out) const {
  ebs_Object::write(out);
  if (!out.isText()) {
    out << kCueVersion << posE << surfaceE << kE << factorE << sigmaE << radiusE << angE << axpE
        << levelsE << spinE << precE << scoreE << ivmapE << mapE;
    return;
  }
  // One line, without a line break at its end.
  std::string line = ebs_Version(kCueVersion).toString();
  line += base::FormatToString(" score=%5.3f", scoreE);
  line += base::FormatToString(" pos=(%+6.2f,%+6.2f,%+6.2f)", posE.x, posE.y, posE.z);
  line +=
      base::FormatToString(" surface=(%+5.3f,%+5.3f,%+5.3f)", surfaceE.x, surfaceE.y, surfaceE.z);
  line += base::FormatToString(" k=%5.3f factor=%5.3f", kE, factorE);
  if (sigmaE != 0) line += base::FormatToString(" sigma=%5.3f", sigmaE);
  if (radiusE != 0) line += base::FormatToString(" radius=%5.3f", radiusE);
  line += base::FormatToString(" ang=%5.1f axp=%5.3f prec=%5.1f", angE, axpE, precE);
  line += base::FormatToString(" levels=%i spin=%i", levelsE, spinE);
  if (!ivmapE.empty()) line += " ivmap= " + oneLine(*ivmapE);
  if (!mapE.empty()) line += " map= " + oneLine(*mapE);
  out.writeChars(line);
}

void vfv_CueInfo::readCue(esm_InStream& in) {
  ebs_Object::read(in);
  const int32_t version = ebs_version(in, classId(), kCueVersion, true);
  if (in.isText()) {
    readText(in, version);
  } else {
    readBinary(in, version);
  }
}

void vfv_CueInfo::readText(esm_InStream& in, int32_t version) {
  // Every item is optional and keeps its value when its label does not follow.
  const auto item = [&in](const char* label, auto& value) {
    if (in.match(label)) in >> value;
  };
  if (version == 100) {
    item("position =", posE);
    item("surface =", surfaceE);
    item("k abs =", kE);
    item("factor =", factorE);
    item("sigma =", sigmaE);
    item("levels =", levelsE);
    item("spin =", spinE);
    item("precision =", precE);
    item("score =", scoreE);
    return;
  }
  item("score=", scoreE);
  item("pos=", posE);
  item("surface=", surfaceE);
  item("k=", kE);
  item("factor=", factorE);
  item("sigma=", sigmaE);
  item("radius=", radiusE);
  item("ang=", angE);
  item("axp=", axpE);
  item("prec=", precE);
  item("levels=", levelsE);
  item("spin=", spinE);
  item("ivmap=", ivmapE);
  item("map=", mapE);
}

void vfv_CueInfo::readBinary(esm_InStream& in, int32_t version) {
  in >> posE >> surfaceE >> kE >> factorE >> sigmaE;
  if (version >= 102) in >> radiusE >> angE >> axpE;
  in >> levelsE >> spinE >> precE >> scoreE;
  if (version >= 103) in >> ivmapE;
  if (version >= 102) in >> mapE;
}

// The models.

EBS_DEFINE_ABSTRACT_CLASS(vfv_CueModel);

void vfv_CueModel::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

vfv_CueInfo vfv_CueModel::cueInfo(int32_t index) const {
  vfv_CueInfo info;
  cueInfo(index, info);
  return info;
}

int32_t vfv_CueModel::totalSize() const {
  int32_t total = 0;
  for (int32_t i = 0; i < size(); ++i) total += cueSize(i);
  return total;
}

EBS_DEFINE_CLASS(vfv_CueInfoList);

void vfv_CueInfoList::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("list = ", &Self::listE);
}

void vfv_CueInfoList::cueInfo(int32_t index, vfv_CueInfo& info) const { info = *listE[index]; }

int32_t vfv_CueInfoList::cueSize(int32_t index) const {
  return listE[index].object<vfv_CueInfo>().jetSize();
}

EBS_DEFINE_CLASS(vfv_SymCueModel);

void vfv_SymCueModel::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("base model = ", &Self::baseModelE);
  s.field("x center = ", &Self::xCenterE);
}

vfv_SymCueModel::vfv_SymCueModel(const ebs_ObjectRef& model, float xCenter) : xCenterE(xCenter) {
  baseModelE.share(model.ptr());
}

void vfv_SymCueModel::cueInfo(int32_t index, vfv_CueInfo& info) const {
  base().cueInfo(index / 2, info);
  if (index % 2 != 0) info.mirror(xCenterE);
}

}  // namespace pictor
