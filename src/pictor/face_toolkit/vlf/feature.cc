#include "pictor/face_toolkit/vlf/feature.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vcf/specs.h"
#include "pictor/face_toolkit/vde/local_detectors.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vlf_Specs);

void vlf_Specs::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("tilt =      ", &Self::tiltE);
  s.field("pan =       ", &Self::panE);
  s.field("roll =      ", &Self::rollE);
  s.field("tilt dev =  ", &Self::tiltDevE);
  s.field("pan dev =   ", &Self::panDevE);
  s.field("roll dev =  ", &Self::rollDevE);
  s.field("trans dev = ", &Self::transDevE);
  s.field("scale dev = ", &Self::scaleDevE);
  s.field("ref distance = ", &Self::refDistanceE).since(101);
}

void vlf_Specs::addRoll(float angle) { rollE = vcf_wrapDegrees(rollE + angle); }

void vlf_Specs::mirror(float angle) {
  if (angle == 0) {
    rollE = -rollE;
  } else if (angle == 90) {
    rollE = (rollE > 0 ? 180.0f : -180.0f) - rollE;
  } else {
    throw ert_Error("%s:\nonly angle values 0, 90 are allowed",
                    "void vlf_Specs::mirror( float angleA )");
  }
  panE = -panE;
}

EBS_DEFINE_VALUE_CLASS(vlf_Opinion);

void vlf_Opinion::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("activity =   ", &Self::activityE);
  s.field("stage =      ", &Self::stageE);
  s.field("stages =     ", &Self::stagesE);
  s.field("status =     ", &Self::statusE);
  s.field("confidence = ", &Self::confidenceE);
  s.field("hit = ", &Self::hitE);
}

double vlf_Opinion::score() const {
  const double passed = statusE <= 0 ? stageE : stagesE;
  const double x = 0.001f * confidenceE;
  const double t =
      x > 0 ? (1 - std::exp(-x)) / (1 + std::exp(-x)) : (std::exp(x) - 1) / (std::exp(x) + 1);
  return passed + 0.5 * t + 0.5;
}

EBS_DEFINE_ABSTRACT_CLASS(vlf_Feature);

void vlf_Feature::describe(ebs_Schema<Self>&) {}

namespace {

[[noreturn]] void unavailable(const char* signature, const char* className) {
  throw ert_Error("%s:\nfunction is not available in %s", signature, className);
}

[[noreturn]] void notProvided(const char* signature, const char* className) {
  throw ert_Error("%s:\nFunction is not available in %s", signature, className);
}

}  // namespace

int32_t vlf_Feature::transRange() const {
  return static_cast<int32_t>(std::floor(2 * specs().transDevE));
}

int32_t vlf_Feature::atoms() const { unavailable("int32 vlf_Feature::atoms() const", className()); }

int32_t vlf_Feature::stages() const {
  unavailable("int32 vlf_Feature::stages() const", className());
}

int32_t vlf_Feature::activeStages() const {
  unavailable("int32 vlf_Feature::activeStages() const", className());
}

float vlf_Feature::fpr(int32_t) const {
  unavailable("float vlf_Feature::fpr( int32 stagesA ) const", className());
}

const vlf_Specs& vlf_Feature::specs() const {
  unavailable("const vlf_Specs& vlf_Feature::specs() const", className());
}

int32_t vlf_Feature::patchWidth() const {
  notProvided("virtual int32 vlf_Feature::patchWidth() const", className());
}

int32_t vlf_Feature::patchHeight() const {
  notProvided("virtual int32 vlf_Feature::patchHeight() const", className());
}

void vlf_Feature::specs(const vlf_Specs&) {
  throw ert_Error("%s:\ncannot set specs in %s",
                  "void vlf_Feature::specs( const vlf_Specs& specsA ) const", className());
}

void vlf_Feature::activeStages(int32_t) {
  notProvided("void vlf_Feature::activeStages( int32 stagesA )", className());
}

void vlf_Feature::resetActiveStages() {
  notProvided("void vlf_Feature::resetActiveStages()", className());
}

void vlf_Feature::checkIntegrity() const {
  notProvided("void vlf_Feature::checkIntegrity() const", className());
}

int32_t vlf_Feature::process(const vlf_Patch& patch) const {
  vlf_Opinion opinion;
  return process(patch, opinion);
}

int32_t vlf_Feature::process(const vlf_Patch& patch, float) const { return process(patch); }

int32_t vlf_Feature::process(const vlf_Patch& patch, float, vlf_Opinion& opinion) const {
  return process(patch, opinion);
}

namespace {

constexpr const char* kConfigure =
    "void vlf_configure( vlf_Feature& featureA, const ebs_String& commandA )";

bool startsWith(const std::string& text, const char* prefix, const char** rest) {
  const size_t length = std::char_traits<char>::length(prefix);
  if (text.compare(0, length, prefix) != 0) return false;
  *rest = text.c_str() + length;
  return true;
}

int32_t integerOf(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }

}  // namespace

void vlf_configure(vlf_Feature& feature, const ebs_String& command) {
  // Only a truly empty command is no command: one of blanks still needs its ';'.
  if (command.str().empty()) return;
  std::string cleaned;
  for (const char c : command.str()) {
    if (c != ' ' && c != '\t') cleaned += c;
  }
  if (cleaned.empty() || cleaned.back() != ';') {
    throw ert_Error("%s:\ncommand '%s' must terminate with ';'", kConfigure, cleaned);
  }
  size_t begin = 0;
  for (size_t end = cleaned.find(';'); end != std::string::npos;
       begin = end + 1, end = cleaned.find(';', begin)) {
    const std::string segment = cleaned.substr(begin, end - begin);
    const char* rest = nullptr;
    if (segment == "mirrorhor") {
      feature.mirror(0);
    } else if (segment == "mirrorver" || segment == "mirrorvert") {
      feature.mirror(90);
    } else if (startsWith(segment, "roll", &rest)) {
      feature.roll(static_cast<float>(std::strtod(rest, nullptr)));
    } else if (startsWith(segment, "activestages=all", &rest)) {
      feature.resetActiveStages();
    } else if (startsWith(segment, "activestages=", &rest)) {
      feature.activeStages(integerOf(rest));
    } else if (startsWith(segment, "clipstages=", &rest)) {
      feature.activeStages(feature.stages() - integerOf(rest));
    } else if (startsWith(segment, "specspan=", &rest) ||
               startsWith(segment, "specstilt=", &rest) ||
               startsWith(segment, "specsroll=", &rest)) {
      vlf_Specs specs = feature.specs();
      const auto angle = static_cast<float>(integerOf(rest));
      if (segment[5] == 'p') specs.panE = angle;
      if (segment[5] == 't') specs.tiltE = angle;
      if (segment[5] == 'r') specs.rollE = angle;
      feature.specs(specs);
    } else {
      throw ert_Error(
          "%s:\nCould not parse \"%s\"\nValid commads are:\nmirror [hor|vert]\nroll "
          "<angle(deg)>\nactive stages = [all|<number>]\nclip stages = <number>\nspecs "
          "[pan|tilt|roll] = <angle(deg)>\n",
          kConfigure, cleaned);
    }
  }
}

ebs_IntArr vlf_leftRightIdMap(const ebs_IntAssoc& registry) {
  ebs_IntArr pairs;
  const auto listed = [&pairs](int32_t id) {
    for (int32_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i] == id) return true;
    }
    return false;
  };
  for (int32_t i = 0; i < registry.size(); ++i) {
    const std::string& name = registry.stringAt(i).str();
    if (name.find("Left") == std::string::npos) continue;
    if (name.find("####") != std::string::npos) {
      throw ert_Error("%s:\npartial string '####' is used as indentifier in node registry",
                      "ebs_IntArr vlf_leftRightIdMap( const ebs_IntAssoc& assocA )");
    }
    int32_t right = 0;
    if (!registry.key(vde_mirroredName(ebs_String(name)), right)) continue;
    const int32_t left = registry.keyAt(i);
    if (!listed(left)) {
      pairs.append(left);
      pairs.append(right);
    } else if (!listed(right)) {
      throw ert_Error("%s:\nid mismatch (%i, %i)",
                      "ebs_IntArr vlf_leftRightIdMap( const ebs_IntAssoc& assocA )", left, right);
    }
  }
  return pairs;
}

int32_t vlf_mirrorId(const ebs_IntAssoc& registry, int32_t id) {
  ebs_String name;
  if (!registry.string(id, name) || !(name.contains("Left") || name.contains("Right"))) return id;
  if (name.contains("####")) {
    throw ert_Error("%s:\npartial string '####' is used as identifier in node registry",
                    "int32 vlf_mirrorId( const ebs_IntAssoc& assocA, int32 idA )");
  }
  int32_t partner = id;
  return registry.key(vde_mirroredName(name), partner) ? partner : id;
}

}  // namespace pictor
