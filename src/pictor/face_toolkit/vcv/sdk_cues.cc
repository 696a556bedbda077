#include "pictor/face_toolkit/vcv/sdk_cues.h"

#include <algorithm>
#include <cstring>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/clusterer.h"
#include "pictor/face_toolkit/evc/std_relators.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"

namespace pictor {

ebs_IntArr vcv_sdkTemplate(int32_t templateId, const ebs_ByteArr& body, bool compactHeader) {
  const int32_t bodyBytes = body.size();
  const int32_t headerWords = compactHeader ? vcv_kCompactHeaderWords : vcv_kNormalHeaderWords;
  const int32_t bodyWords = (bodyBytes + 3) / 4;
  ebs_IntArr words(headerWords + bodyWords);
  words.fill(0);
  auto* raw = reinterpret_cast<uint32_t*>(words.data());
  raw[0] = static_cast<uint32_t>(words.size() * 4);
  int32_t checksumWord = 2;
  if (compactHeader) {
    raw[1] = static_cast<uint32_t>(templateId);
  } else {
    raw[1] = vcv_SdkCue::staticClassId().id();
    raw[2] = static_cast<uint32_t>(templateId);
    raw[3] = static_cast<uint32_t>(bodyBytes);
    checksumWord = 4;
  }
  if (bodyBytes > 0) std::memcpy(raw + headerWords, body.data(), bodyBytes);
  evc_sealChecksum(raw, words.size(), checksumWord);
  return words;
}

// ---- vcv_SdkCue

EBS_DEFINE_CLASS(vcv_SdkCue);

void vcv_SdkCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("data = ", &Self::dataE).notCopied();
  s.afterRead([](Self& self) {
    // The size word steers every later read of the words.
    if (!self.dataE.empty() && self.dataE[0] / 4 > uint32_t(self.dataE.size())) {
      throw ert_Error(
          "esm_InStream& vcv_SdkCue::read( esm_InStream& inA ):\na template of %i "
          "words claims %u bytes",
          self.dataE.size(), uint32_t(self.dataE[0]));
    }
    self.pointAtOwnData();
  });
  s.afterAssign([](Self& self, const Self& source) {
    if (&self == &source) return;
    // A source without a template (a new cue) is copied as empty: its null pointer would fail the
    // sum check of a borrowed template.
    const bool ownWords = source.dataPtrE == nullptr ||
                          source.dataPtrE == reinterpret_cast<const uint32_t*>(source.dataE.data());
    if (ownWords) {
      self.dataE = source.dataE;
      self.pointAtOwnData();
    } else {
      // Copies a borrowed template, or leaves the cue as it was when the template is refused.
      self.create(source.dataPtrE, true);
    }
  });
  s.assignFrom<evc_ExtCue>(
      [](Self& self, const evc_ExtCue& cue) { self.create(cue.dataPtrE, true); });
  s.assignFrom<evc_Cue>([](Self& self, const evc_Cue& cue) {
    ebs_IntArr words(cue.exportSize());
    cue.exportArr(reinterpret_cast<uint32_t*>(words.data()), words.size());
    self.dataE = std::move(words);
    self.pointAtOwnData();
  });
}

void vcv_SdkCue::pointAtOwnData() {
  dataPtrE = dataE.empty() ? nullptr : reinterpret_cast<const uint32_t*>(dataE.data());
}

int32_t vcv_SdkCue::wordCount() const {
  if (!dataPtrE) return 0;
  const int32_t claimed = evc_wordCount(dataPtrE);
  return dataPtrE == reinterpret_cast<const uint32_t*>(dataE.data())
             ? std::min(claimed, dataE.size())
             : claimed;
}

int32_t vcv_SdkCue::formatId() const {
  // A compact template without a body has no word 3 to read.
  return wordCount() > 3 ? static_cast<int32_t>(dataPtrE[3]) : -1;
}

int32_t vcv_SdkCue::exportSize() const { return wordCount(); }

int32_t vcv_SdkCue::exportArr(uint32_t* words, int32_t size) const {
  const int32_t count = exportSize();
  if (size < count) return -1;
  if (count > 0) std::memcpy(words, dataPtrE, count * sizeof(uint32_t));
  return count;
}

int32_t vcv_SdkCue::importArr(const uint32_t* words, int32_t size) {
  // An empty array has no size word to read.
  if (size < 1) return -1;
  const int32_t count = evc_wordCount(words);
  if (count > size) return -1;
  dataE.size(count);
  if (count > 0) std::memcpy(dataE.data(), words, count * sizeof(uint32_t));
  pointAtOwnData();
  return count;
}

void vcv_SdkCue::create(const void* dataPtr, bool copy) {
  const auto* words = static_cast<const uint32_t*>(dataPtr);
  if (!copy) {
    dataE.size(0);
    dataPtrE = words;
    return;
  }
  if (!evc_checksumOk(words)) {
    throw ert_Error("%s:\nconsistency check failed\n",
                    "void vcv_SdkCue::create( const void* dataPtrA, bool copyA )");
  }
  const int32_t count = evc_wordCount(words);
  ebs_IntArr copied(count);
  if (count > 0) std::memcpy(copied.data(), words, count * sizeof(uint32_t));
  dataE = std::move(copied);
  pointAtOwnData();
}

// ---- vcv_RelatorPluginRelator

namespace {

bool isSdkCueClass(const ebs_ClassId& classId) {
  return classId.isDerivedFrom(vcv_SdkCue::staticClassId());
}

// The words of an SDK cue, which must be of that very class.
const vcv_SdkCue* exactSdkCue(const evc_Cue& cue) {
  return cue.classId() == vcv_SdkCue::staticClassId() ? dynamic_cast<const vcv_SdkCue*>(&cue)
                                                      : nullptr;
}

}  // namespace

EBS_DEFINE_CLASS(vcv_RelatorPluginRelator);

void vcv_RelatorPluginRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("clusterer ref =       ", &Self::clustererRefE);
  s.field("cluster relator ref = ", &Self::clusterRelatorRefE);
  s.field("sim map ref =         ", &Self::simMapRefE);
  s.field("compact header =      ", &Self::compactHeaderE);
  s.field("id mask =             ", &Self::idMaskE);
  s.copied(&Self::contextPtrE);
  s.copied(&Self::simFuncPtrE);
  s.copied(&Self::auxFuncPtrE);
}

void vcv_RelatorPluginRelator::connect(void* context, SimFunction sim, AuxFunction aux) {
  contextPtrE = context;
  simFuncPtrE = sim;
  auxFuncPtrE = aux;
}

bool vcv_RelatorPluginRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return isSdkCueClass(classId);
}

bool vcv_RelatorPluginRelator::cue2ClassOk(const ebs_ClassId& classId) const {
  return isSdkCueClass(classId);
}

const evc_Clusterer* vcv_RelatorPluginRelator::clusterer() const {
  return clustererRefE.as<evc_Clusterer>();
}

const evc_ClusterRelator* vcv_RelatorPluginRelator::clusterRelator() const {
  return clusterRelatorRefE.as<evc_ClusterRelator>();
}

uint32_t vcv_RelatorPluginRelator::auxQuery(uint32_t first, uint32_t second) const {
  // Without the plug-in's function there is nothing to call: refused like an unconnected sim.
  if (!auxFuncPtrE) {
    throw ert_Error(
        "%s:\nThis plugin has no connection to a parent implementation.",
        "uint32 vcv_RelatorPluginRelator::auxQuery( uint32 arg1A, uint32 arg2A ) const");
  }
  return auxFuncPtrE(contextPtrE, first, second);
}

void vcv_RelatorPluginRelator::resolveFileRefs() {
  clustererRefE.resolveFileRefs();
  clusterRelatorRefE.resolveFileRefs();
  simMapRefE.resolveFileRefs();
}

float vcv_RelatorPluginRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  const vcv_SdkCue* sdk1 = exactSdkCue(cue1);
  const vcv_SdkCue* sdk2 = exactSdkCue(cue2);
  if (!sdk1 || !sdk2) {
    throw ert_Error("%s:\nincorrect cue (%s, %s)",
                    "float vcv_RelatorPluginRelator::sim( const evc_Cue& cue1A, const evc_Cue& "
                    "cue2A ) const",
                    cue1.className(), cue2.className());
  }
  return sim(sdk1->words(), sdk1->wordCount(), sdk2->words(), sdk2->wordCount());
}

float vcv_RelatorPluginRelator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                                    int32_t size2) const {
  static const char* const kSignature =
      "virtual float vcv_RelatorPluginRelator::sim( const uint32* arr1A, int32 arr1SizeA, const "
      "uint32* arr2A, int32 arr2SizeA ) const";
  // A context without its similarity function counts as no connection: it would be called
  // through a null pointer.
  if (lacksParent() || !simFuncPtrE) {
    throw ert_Error("%s:\nThis plugin has no connection to a parent implementation.", kSignature);
  }
  if (size1 <= 1 && size2 <= 1) throw ert_Error("%s:\nIncorrect cue formet", kSignature);
  // No header word is read before the arrays are known to hold the header, and no body word
  // before they are known to hold what their size words claim.
  const int32_t headerWords = compactHeaderE ? vcv_kCompactHeaderWords : vcv_kNormalHeaderWords;
  // A compact body runs to the byte that the size word names, so that byte must lie inside the
  // array even when the size word is no multiple of 4.
  const bool compact = compactHeaderE;
  const auto fits = [headerWords, compact](const uint32_t* words, int32_t size) {
    if (!words || size < headerWords) return false;
    const uint32_t claimedWords = compact ? (words[0] + 3) / 4 : words[0] / 4;
    return words[0] <= 0xfffffffcu && claimedWords <= uint32_t(size) &&
           words[0] / 4 >= uint32_t(headerWords);
  };
  if (!fits(words1, size1) || !fits(words2, size2)) {
    throw ert_Error("%s:\nCorrupt cue data (size mismatch)", kSignature);
  }
  const auto checkIds = [this](uint32_t id1, uint32_t id2) {
    if (((id1 ^ id2) & idMaskE) != 0) {
      throw ert_Error("%s:\nCues are not comparable. Cue IDs differ (%u vs. %u)", kSignature, id1,
                      id2);
    }
  };
  const uint32_t sdkClass = vcv_SdkCue::staticClassId().id();
  uint32_t templateId = 0;
  int32_t bodyBytes1 = 0;
  int32_t bodyBytes2 = 0;
  if (compactHeaderE) {
    templateId = words1[1];
    checkIds(words1[1], words2[1]);
    if (templateId == sdkClass) {
      throw ert_Error(
          "%s:\nTemplate id (%u) appears to be incorrect.\nThis error can also occur when the "
          "relator module expects a compact header but the template actually has a normal "
          "header.\nIf you believe both modules used a compact header, please avoid using this "
          "template id value.",
          kSignature, templateId);
    }
    bodyBytes1 = static_cast<int32_t>(words1[0]) - 4 * vcv_kCompactHeaderWords;
    bodyBytes2 = static_cast<int32_t>(words2[0]) - 4 * vcv_kCompactHeaderWords;
  } else {
    if (words1[1] != sdkClass || words2[1] != words1[1]) {
      throw ert_Error(
          "%s:\nCue relates to different object (class id mismatch)\nThis error can also occur "
          "when the relator module expects a normal header but the template actually has a "
          "compact header.\n",
          kSignature);
    }
    templateId = words1[2];
    checkIds(words1[2], words2[2]);
    if (words1[3] > uint32_t(size1 - vcv_kNormalHeaderWords) * 4) {
      throw ert_Error("%s:cue 1 body size exceeds allocated size\n", kSignature);
    }
    if (words2[3] > uint32_t(size2 - vcv_kNormalHeaderWords) * 4) {
      throw ert_Error("%s:cue 2 body size exceeds allocated size\n", kSignature);
    }
    bodyBytes1 = static_cast<int32_t>(words1[3]);
    bodyBytes2 = static_cast<int32_t>(words2[3]);
  }
  float similarity = simFuncPtrE(contextPtrE, templateId, words1 + headerWords, bodyBytes1,
                                 words2 + headerWords, bodyBytes2);
  if (!simMapRefE.empty()) similarity = simMapRefE.object<ets_ScalarOperator>().map(similarity);
  return similarity;
}

void vcv_RelatorPluginRelator::setParent(const ebs_Object* parent) {
  static const char* const kSignature =
      "void vcv_RelatorPluginRelator::setParent( const ebs_Object* objectPtrA )";
  if (!parent) throw ert_Error("%s:\nobjectPtrA == NULL", kSignature);
  const auto* plugin = ebs_cast<vcv_RelatorPluginRelator>(parent);
  if (!plugin) {
    throw ert_Error("%s:\nobject is '%s' but must be 'vcv_RelatorPluginRelator'", kSignature,
                    parent->className());
  }
  connect(plugin->contextPtrE, plugin->simFuncPtrE, plugin->auxFuncPtrE);
}

// ---- vcv_SdkCueRelator

EBS_DEFINE_CLASS(vcv_SdkCueRelator);

void vcv_SdkCueRelator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("relator ref = ", &Self::relatorRefE);
  s.assigner([](Self& self, const ebs_Object& source) {
    static const char* const kSignature =
        "ebs_Object& vcv_SdkCueRelator::operator=( const ebs_Object& objectA )";
    if (const auto* same = ebs_cast<vcv_SdkCueRelator>(&source)) {
      if (same != &self) self.relatorRefE = same->relatorRefE;
    } else if (const auto* external = ebs_cast<evc_ExtRelator>(&source)) {
      if (!external->simRelatorPtrE) {
        throw ert_Error(
            "%s:\n:converting const 'evc_ExtRelator' into '%s':evc_ExtRelator::relL."
            "simRelatorPtrE == NULL\n",
            kSignature, "vcv_SdkCueRelator");
      }
      self.relatorRefE = *external->simRelatorPtrE;
    } else if (const auto* relator = ebs_cast<evc_Relator>(&source)) {
      self.relatorRefE = *relator;
    } else {
      throw ert_Error("%s:\n:cannot convert class '%s&' into '%s&'", kSignature, source.className(),
                      "vcv_SdkCueRelator");
    }
  });
}

// Every forwarded question needs the inner relator; without one it is refused rather than
// followed through an empty reference.
const evc_Relator& vcv_SdkCueRelator::inner() const {
  if (relatorRefE.empty()) {
    throw ert_Error("%s:\nno inner relator",
                    "const evc_Relator& vcv_SdkCueRelator::relator() const");
  }
  return relatorRefE.object<evc_Relator>();
}

bool vcv_SdkCueRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return isSdkCueClass(classId);
}

bool vcv_SdkCueRelator::cue2ClassOk(const ebs_ClassId& classId) const {
  return isSdkCueClass(classId);
}

float vcv_SdkCueRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  const vcv_SdkCue* sdk1 = exactSdkCue(cue1);
  const vcv_SdkCue* sdk2 = exactSdkCue(cue2);
  if (!sdk1 || !sdk2) {
    throw ert_Error(
        "%s:\nincorrect cue (%s, %s)",
        "float vcv_SdkCueRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const",
        cue1.className(), cue2.className());
  }
  return inner().sim(sdk1->words(), sdk1->wordCount(), sdk2->words(), sdk2->wordCount());
}

uint32_t vcv_SdkCueRelator::imageStamp(const evc_Cue& cue) const {
  const vcv_SdkCue* sdk = exactSdkCue(cue);
  if (!sdk) {
    throw ert_Error("%s:\nincorrect cue (%s)",
                    "uint32 vcv_SdkCueRelator::imageStamp( const evc_Cue& cueA ) const",
                    cue.className());
  }
  return inner().imageStamp(sdk->words(), sdk->wordCount());
}

bool vcv_SdkCueRelator::lacksParent() const {
  return !relatorRefE.empty() && inner().lacksParent();
}

void vcv_SdkCueRelator::setParent(const ebs_Object* parent) {
  if (!relatorRefE.empty()) relatorRefE.object<evc_Relator>().setParent(parent);
}

}  // namespace pictor
