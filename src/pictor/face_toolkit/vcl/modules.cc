#include "pictor/face_toolkit/vcl/modules.h"

#include <limits>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vcl/carrier_inputs.h"
#include "pictor/face_toolkit/vcl/classifiers.h"

namespace pictor {

namespace {

// Files the score under the tag among the carrier's attributes, replacing an earlier one.
void storeAttribute(epi_CommonDCR& carrier, const char* tag, float score) {
  carrier.set<ebs_ObjectSSet>(epi_ATTRIBUTES).set(tag, ebs_FloatObj(score));
}

}  // namespace

// ---- binary classifier module ----

EBS_DEFINE_CLASS(vcl_BinClassifierModule);

void vcl_BinClassifierModule::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("classifier =       ", &Self::classifierE);
  s.field("pass color image = ", &Self::passColorImageE).optional();
}

void vcl_BinClassifierModule::inProcess() const {
  constexpr const char* kSignature = "void vcl_BinClassifierModule::inProcess() const";
  if (classifierE.empty()) throw ert_Error("%s:\nclassifier is missing", kSignature);
  const auto* classifier = classifierE.as<vcl_BinClassifier>();
  if (!classifier) {
    throw ert_Error("%s:\nincorrect classifier attached (%s); must be vcl_BinClassifier",
                    kSignature, classifierE->className());
  }
  epi_CommonDCR& carrier = inputDCR();
  ebs_ObjectPtr image;
  ebs_ObjectPtr graph;
  vcl_getImageGraph(carrier, image, graph, passColorImageE);
  const float score = classifier->process(ebs_checkedCast<eim_Image>(*image),
                                          ebs_checkedCast<egp_SpatialGraph>(*graph));
  carrier.confidence(score);
  const char* tag = classifier->classTag();
  if (tag && *tag) storeAttribute(carrier, tag, score);
}

const void* vcl_BinClassifierModule::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  if (arguments && *static_cast<const int32_t*>(arguments) != 0) {
    throw ert_Error(
        "%s:\nindex out of range",
        "const void* vcl_BinClassifierModule::execute( const ebs_String& commandA, const void* "
        "argPtrA )");
  }
  const auto* classifier = classifierE.as<vcl_BinClassifier>();
  return classifier ? classifier->classTag() : nullptr;
}

bool vcl_BinClassifierModule::canExecute(const ebs_String& command) const {
  return command == "get class tag";
}

// ---- multi-class classifier module ----

EBS_DEFINE_CLASS(vcl_MultiClassifierModule);

namespace {

// Text may name the item ("epi_USER1") instead of giving its id.
void readDcrId(vcl_MultiClassifierModule& self, esm_InStream& in) {
  if (in.isText()) {
    in.skipWhiteSpace();
    if (in.peek() == '"') {
      const ebs_String name = in.value<ebs_String>();
      self.classValueDcrIdE = static_cast<int32_t>(epi_dcrId(name.c_str()));
      return;
    }
  }
  in >> self.classValueDcrIdE;
}

}  // namespace

void vcl_MultiClassifierModule::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("classifier =       ", &Self::classifierE);
  s.field("class type assoc = ", &Self::classTypeAssocE);
  s.field("pass color image = ", &Self::passColorImageE);
  s.custom(
       "class value dcr id = ",
       [](const Self& self, esm_OutStream& out) { out << self.classValueDcrIdE; }, readDcrId)
      .optional();
  s.copied(&Self::classValueDcrIdE);
}

const vcl_MultiClassifier* vcl_MultiClassifierModule::attached(const char* signature) const {
  if (classifierE.empty()) return nullptr;
  const auto* classifier = classifierE.as<vcl_MultiClassifier>();
  if (!classifier) {
    throw ert_Error("%s:\nincorrect classifier attached (%s); must be vcl_MultiClassifier",
                    signature, classifierE->className());
  }
  return classifier;
}

int32_t vcl_MultiClassifierModule::classType(int32_t classIndex) const {
  constexpr int32_t kUnnamedTypes = 32768;
  const auto* assoc = classTypeAssocE.as<ebs_IntAssoc>();
  const vcl_MultiClassifier* classifier =
      attached("int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const");
  if (assoc && classifier) {
    const int32_t last = classifier->numberOfClasses() - 1;
    if (classIndex < 0 || classIndex > last) {
      throw ert_Error("%s:\nindex (%i) out of range [0,%i]",
                      "int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const",
                      classIndex, last);
    }
    const char* tag = classifier->classTag(classIndex);
    int32_t type = 0;
    if (tag && assoc->key(ebs_String(tag), type)) return type;
  }
  return classIndex + kUnnamedTypes;
}

void vcl_MultiClassifierModule::inProcess() const {
  constexpr const char* kSignature = "void vcl_MultiClassifierModule::inProcess() const";
  if (classifierE.empty()) throw ert_Error("%s:\ndetector is missing", kSignature);
  const vcl_MultiClassifier& classifier = *attached(kSignature);
  epi_CommonDCR& carrier = inputDCR();
  ebs_ObjectPtr image;
  ebs_ObjectPtr graph;
  vcl_getImageGraph(carrier, image, graph, passColorImageE);

  constexpr float kNoValue = std::numeric_limits<float>::lowest();
  ebs_FloatArr classValues;
  int32_t winner = -1;
  float winningValue = kNoValue;
  const float confidence = classifier.process(ebs_checkedCast<eim_Image>(*image),
                                              ebs_checkedCast<egp_SpatialGraph>(*graph),
                                              classValues, &winner, &winningValue);

  for (const uint32_t id : {uint32_t{epi_CLASS_VALUE}, uint32_t{epi_CLASS_TYPE}, 526u}) {
    carrier.remove(id);
  }
  if (winningValue != kNoValue) {
    carrier.setObject(epi_CLASS_VALUE, ebs_FloatObj(winningValue));
    if (classValueDcrIdE >= 0) carrier.setObject(classValueDcrIdE, ebs_FloatObj(winningValue));
  }
  if (winner != -1) carrier.setObject(epi_CLASS_TYPE, ebs_IntObj(classType(winner)));
  auto& classInfo = carrier.set<ebs_ObjectSet>(epi_CLASS_INFO);
  for (int32_t i = 0; i < classValues.size(); ++i) {
    classInfo.set(classType(i), ebs_FloatObj(classValues[i]));
  }
  carrier.confidence(confidence);
}

const void* vcl_MultiClassifierModule::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  const vcl_MultiClassifier* classifier = attached(
      "const void* vcl_MultiClassifierModule::execute( const ebs_String& commandA, const void* "
      "argPtrA )");
  if (command == "get number of classes") {
    if (!classifier) return nullptr;
    resultE = classifier->numberOfClasses();
    return &resultE;
  }
  const int32_t classIndex = *static_cast<const int32_t*>(arguments);
  if (command == "get class tag") return classifier ? classifier->classTag(classIndex) : "";
  resultE = classType(classIndex);
  return &resultE;
}

bool vcl_MultiClassifierModule::canExecute(const ebs_String& command) const {
  return command == "get number of classes" || command == "get class tag" ||
         command == "get class type";
}

// ---- scorer module ----

EBS_DEFINE_CLASS(vcl_ScorerModule);

void vcl_ScorerModule::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("attr selection = ", &Self::attrSelectionE);
  s.field("scalar map =     ", &Self::scalarMapE);
  s.field("score tag = ", &Self::scoreTagE);
}

namespace {

constexpr const char* kScorerSignature = "void vcl_ScorerModule::inProcess() const";

// The emotion modules once filed their scores under these tags; scorers trained since read others.
void refuseOldTags(const ebs_ObjectSSet& attributes) {
  for (const char* tag : {"<joy>", "<surprise>", "<sorrow>"}) {
    if (!attributes.contains(tag)) continue;
    throw ert_Error(
        "%s:\nDetected an old tag from module BCLjoy_100.emd, BCLanger_100.emd, "
        "BCLsurprise_100.emd or BCLsorrow_100.emd. These files have been updated to pass "
        "information correctly to CLquality_100 and its successors. Please obtain the most recent "
        "copy. Your supplier of the face models can provide it.",
        kScorerSignature);
  }
}

}  // namespace

void vcl_ScorerModule::inProcess() const {
  const auto* selections = attrSelectionE.as<ebs_ObjectCollection>();
  if (!selections) throw ert_Error("%s:\nmissing or invalid attrSelectionE", kScorerSignature);
  const auto* scalarMap = scalarMapE.as<ets_ScalarMap>();
  if (!scalarMap) throw ert_Error("%s:\nmissing or invalid scalarMapE", kScorerSignature);

  epi_CommonDCR& carrier = inputDCR();
  ebs_ObjectSSet attributes;
  vcl_getAllAttributes(carrier, attributes, vde_CONVENTION_0);
  refuseOldTags(attributes);
  const float score = scalarMap->map(vcl_attrVec(attributes, *selections));
  carrier.confidence(score);
  if (!scoreTagE.empty()) storeAttribute(carrier, scoreTagE.c_str(), score);
}

}  // namespace pictor
