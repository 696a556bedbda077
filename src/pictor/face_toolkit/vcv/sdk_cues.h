// Templates whose body a plug-in outside the toolkit makes and compares. An SDK template is a
// flat array of 32-bit words with a header and a checksum word, so that all its words sum to
// 0xFFFFFFFF; writer and reader must agree on one of two headers:
//
//   normal:  total bytes, class id of vcv_SdkCue, template id, body bytes, checksum, body
//   compact: total bytes, template id, checksum, body (a whole number of words)
//
// The body is padded with zero bytes to a whole word. Two templates are comparable when the bits
// of their ids that the relator's id mask selects agree.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/evc/cue.h"
#include "pictor/face_toolkit/evc/relator.h"

namespace pictor {

inline constexpr int32_t vcv_kNormalHeaderWords = 5;
inline constexpr int32_t vcv_kCompactHeaderWords = 3;

// The template of a body: the header of either form, the body and the sealed checksum. A compact
// header needs a body of whole words.
ebs_IntArr vcv_sdkTemplate(int32_t templateId, const ebs_ByteArr& body, bool compactHeader);

// One SDK template, in its own words or in words that the caller owns and keeps alive.
class vcv_SdkCue : public evc_Cue {
  EBS_CLASS(vcv_SdkCue, evc_Cue);

 public:
  vcv_SdkCue() = default;
  explicit vcv_SdkCue(const ebs_Object& source) { *this = source; }

  // Word 3 (the body size of a normal header, the first body word of a compact one); -1 without
  // a template.
  int32_t formatId() const override;
  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;
  // Takes as many words as word 0 says; none when the array is shorter. Checks no sum.
  int32_t importArr(const uint32_t* words, int32_t size) override;

  // Copies the template after checking its sum, or only points at it.
  void create(const void* dataPtr, bool copy);

  const uint32_t* words() const { return dataPtrE; }
  // The words that the cue can vouch for: its own, or what a borrowed template claims.
  int32_t wordCount() const;

  ebs_IntArr dataE;

 private:
  void pointAtOwnData();

  const uint32_t* dataPtrE = nullptr;
};

// Hands the bodies of two SDK templates to a plug-in's similarity function, after checking their
// headers; the result may go through a scalar operator. The plug-in's context and functions come
// from `connect`, or from a parent by `setParent`, and are never stored.
class vcv_RelatorPluginRelator : public evc_Relator {
  EBS_CLASS(vcv_RelatorPluginRelator, evc_Relator);

 public:
  using SimFunction = float (*)(void* context, uint32_t templateId, const void* body1,
                                int32_t bodyBytes1, const void* body2, int32_t bodyBytes2);
  using AuxFunction = uint32_t (*)(void* context, uint32_t first, uint32_t second);

  vcv_RelatorPluginRelator() = default;

  void connect(void* context, SimFunction sim, AuxFunction aux);

  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;
  const evc_Clusterer* clusterer() const override;
  const evc_ClusterRelator* clusterRelator() const override;
  uint32_t auxQuery(uint32_t first, uint32_t second) const override;
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;
  bool lacksParent() const override { return contextPtrE == nullptr; }
  void setParent(const ebs_Object* parent) override;
  void resolveFileRefs() override;

  ebs_ObjectRef clustererRefE;
  ebs_ObjectRef clusterRelatorRefE;
  ebs_ObjectRef simMapRefE;  // an ets_ScalarOperator
  bool compactHeaderE = false;
  uint32_t idMaskE = 0xffffffff;

 private:
  void* contextPtrE = nullptr;
  SimFunction simFuncPtrE = nullptr;
  AuxFunction auxFuncPtrE = nullptr;
};

// Takes only SDK cues, and passes every question to an inner relator.
class vcv_SdkCueRelator : public evc_Relator {
  EBS_CLASS(vcv_SdkCueRelator, evc_Relator);

 public:
  vcv_SdkCueRelator() = default;

  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;
  const evc_Clusterer* clusterer() const override { return inner().clusterer(); }
  const evc_ClusterRelator* clusterRelator() const override { return inner().clusterRelator(); }
  uint32_t auxQuery(uint32_t first, uint32_t second) const override {
    return inner().auxQuery(first, second);
  }
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override {
    return inner().sim(words1, size1, words2, size2);
  }
  uint32_t imageStamp(const evc_Cue& cue) const override;
  uint32_t imageStamp(const uint32_t* words, int32_t size) const override {
    return inner().imageStamp(words, size);
  }
  int32_t repair(void* cueTemplate, int32_t sizeInBytes) const override {
    return inner().repair(cueTemplate, sizeInBytes);
  }
  int32_t repair(void* cueTemplate) const override { return inner().repair(cueTemplate); }
  bool isConsistent(const void* cueTemplate, ebs_String* report) const override {
    return inner().isConsistent(cueTemplate, report);
  }
  bool lacksParent() const override;
  void setParent(const ebs_Object* parent) override;
  void resolveFileRefs() override { relatorRefE.resolveFileRefs(); }

  ebs_ObjectRef relatorRefE;

 private:
  const evc_Relator& inner() const;
};

}  // namespace pictor
