#include "pictor/face_toolkit/vcv/models.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

// ---- vcv_Model

EBS_DEFINE_ABSTRACT_CLASS(vcv_Model);

void vcv_Model::describe(ebs_Schema<Self>&) {}

ebs_String vcv_Model::newKey() const {
  static constexpr char kDigits[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  uint32_t state = ebs_random(1234);
  for (int32_t i = 0; i < entryCount(); ++i) {
    const ebs_String& key = keyAt(i);
    for (int32_t k = 0; k < key.length(); ++k) {
      state = ebs_random(state * static_cast<uint8_t>(key[k]));
    }
  }
  ebs_String key;
  uint32_t draw = ebs_random(state);
  key.append(kDigits[draw % 62]);
  draw = ebs_random(draw);
  key.append(kDigits[draw % 62]);
  while (hasKey(key)) {
    draw = ebs_random(draw);
    key.append(kDigits[draw % 62]);
  }
  return key;
}

void vcv_Model::validateKey(const ebs_String& key) const {
  static const char* const kSignature =
      "void vcv_Model::validateKey( const ebs_String& keyA ) const";
  for (int32_t i = 0; i < key.length(); ++i) {
    const auto byte = static_cast<uint8_t>(key[i]);
    if (byte == ' ') throw ert_Error("%s:\nkey string contains space ' '\n", kSignature);
    if (byte < 0x21 || byte > 0x7E) {
      throw ert_Error("%s:\nkey string contains an invalid character (value %i)\n", kSignature,
                      int32_t{byte});
    }
    if (byte == '"') throw ert_Error("%s:\nkey string contains quotes '\"'\n", kSignature);
    if (byte == '\\') throw ert_Error("%s:\nkey string contains backslash '\\'\n", kSignature);
  }
}

// ---- vcv_ModelManager

EBS_DEFINE_ABSTRACT_CLASS(vcv_ModelManager);

void vcv_ModelManager::describe(ebs_Schema<Self>&) {}

void vcv_ModelManager::throwNotAvailable(const char* signature) const {
  throw ert_Error("%s:\nFunction is not available in %s.\n", signature, className());
}

void vcv_ModelManager::setRelator(const evc_Relator&) {
  throwNotAvailable("void vcv_ModelManager::setRelator( const evc_Relator& relatorA )");
}

void vcv_ModelManager::setMaxModelSize(int32_t) {
  throwNotAvailable("void vcv_ModelManager::setMaxModelSize( int32 sizeA )");
}

int32_t vcv_ModelManager::getMaxModelSize() const {
  throwNotAvailable("int32 vcv_ModelManager::getMaxModelSize() const");
}

float vcv_ModelManager::compare(const evc_Cue&, const vcv_Model&) const {
  throwNotAvailable(
      "float vcv_ModelManager::compare( const evc_Cue& cueA, const vcv_Model& modelA ) const");
}

float vcv_ModelManager::compare(const vcv_Model&, const vcv_Model&) const {
  throwNotAvailable(
      "float vcv_ModelManager::compare( const vcv_Model& model1A, const vcv_Model& model2A ) "
      "const");
}

bool vcv_ModelManager::accept(const ebs_String&, const evc_Cue&, vcv_Model&) const {
  throwNotAvailable(
      "bool vcv_ModelManager::accept( const ebs_String& keyA, const evc_Cue& cueA, vcv_Model& "
      "modelA ) const");
}

ebs_String vcv_ModelManager::addCue(const evc_Cue& cue, vcv_Model& model) const {
  ebs_String key = model.newKey();
  return accept(key, cue, model) ? key : ebs_String();
}

bool vcv_ModelManager::acceptAll(const vcv_Model& source, vcv_Model& model) const {
  bool any = false;
  for (int32_t i = 0; i < source.entryCount(); ++i) {
    const ebs_String& key = source.keyAt(i);
    any = accept(key, source.cueOf(key), model) || any;
  }
  return any;
}

bool vcv_ModelManager::reject(const evc_Cue&, vcv_Model&) const {
  throwNotAvailable(
      "bool vcv_ModelManager::reject( const evc_Cue& cueA, vcv_Model& modelA ) const");
}

bool vcv_ModelManager::rejectAll(const vcv_Model& source, vcv_Model& model) const {
  bool any = false;
  for (int32_t i = 0; i < source.entryCount(); ++i) any = reject(source.cueAt(i), model) || any;
  return any;
}

bool vcv_ModelManager::shrink(int32_t, vcv_Model&) const {
  throwNotAvailable("bool vcv_ModelManager::shrink( int32 sizeA, vcv_Model& modelA ) const");
}

// ---- vcv_ScoredCue

EBS_DEFINE_CLASS(vcv_ScoredCue);

void vcv_ScoredCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("cue ref = ", &Self::cueRefE);
  s.field("score =   ", &Self::scoreE);
}

float vcv_ScoredCue::simBy(const evc_Cue& other, const evc_Relator& relator) const {
  const evc_Cue& own = evc_asCue(*cueRefE);
  if (const auto* scored = ebs_cast<vcv_ScoredCue>(&other)) {
    return relator.sim(own, evc_asCue(*scored->cueRefE));
  }
  return relator.sim(own, other);
}

}  // namespace pictor
