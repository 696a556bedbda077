// The relators of compact templates. Both compare faces by the weighted sum of the products of
// their centred quantised values (relator_kernel.h), scaled by the templates' inverse norms and
// mapped affinely and, if asked, through the logistic function.
//
// vqc_Relator compares vqc_Cues and plain compact templates, and lowers the similarity of two
// templates made from the same image. vqc_AdvancedRelator compares advanced compact templates and
// repairs a flipped bit of a stored one.
//
// Both prepare their weights whenever they are read or assigned (a plain relator converted into an
// advanced one included), and throw then for data that they cannot use; a relator that was never
// prepared refuses to compare.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/evc/relator.h"
#include "pictor/face_toolkit/vqc/cues.h"
#include "pictor/face_toolkit/vqc/relator_kernel.h"

namespace pictor {

class vqc_Relator : public evc_Relator, public vqc_RelatorSettings {
  EBS_CLASS(vqc_Relator, evc_Relator);

 public:
  vqc_Relator() = default;

  // Prepares the weights once. Throws for a data set that lacks an entry or has a quantum exponent
  // out of range, for a group fraction outside [0, 1], and for grouping values of other than 4
  // bits.
  void init();
  bool initialised() const { return initialisedE; }
  // Forgets the prepared weights and prepares them again from the settings.
  void prepareAgain();
  const vqc_RelatorKernel& kernel() const { return kernelE; }

  bool cue1ClassOk(const ebs_ClassId& classId) const override;
  bool cue2ClassOk(const ebs_ClassId& classId) const override;
  int32_t cueFormatId() const override { return cueFormatIdE; }
  bool acceptsTemplate(const uint32_t*, int32_t) const override { return true; }

  // The weighted sum of the two cues' values, without the map. Throws when not initialised or when
  // a cue holds fewer data words than are compared.
  float rawSim(const vqc_Cue& cue1, const vqc_Cue& cue2) const;

  // Not clamped; equal image stamps scale a logistic similarity below `image stamp thr`.
  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  // Checks both templates first; a failing check reports the first defective template. Equal
  // image stamps scale a logistic similarity, which is then clamped to [0, 1].
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;

  // Throws for a cue that is no vqc_Cue, or a template of another class.
  uint32_t imageStamp(const evc_Cue& cue) const override;
  uint32_t imageStamp(const uint32_t* words, int32_t size) const override;

  bool isConsistent(const void* cueTemplate, ebs_String* report) const override;

  float imageStampFactorE = 1.0f;  // for two cues of the same image
  float imageStampThrE = 0.98f;    // the cue form applies the factor only below it

 private:
  vqc_TemplateRelation relation() const;

  bool initialisedE = false;
  vqc_RelatorKernel kernelE;
};

class vqc_AdvancedRelator : public evc_Relator, public vqc_RelatorSettings {
  EBS_CLASS(vqc_AdvancedRelator, evc_Relator);

 public:
  // The results of `repair` beyond those of the Hamming code (template_codes.h).
  static constexpr int32_t kSizeNotWords = 4;
  static constexpr int32_t kTooSmall = 5;
  static constexpr int32_t kTooLarge = 6;
  static constexpr int32_t kOtherClass = 7;

  vqc_AdvancedRelator() = default;

  // As vqc_Relator's; the quantum exponent must be 4.
  void init();
  bool initialised() const { return initialisedE; }
  void prepareAgain();

  int32_t cueFormatId() const override { return cueFormatIdE; }
  bool acceptsTemplate(const uint32_t*, int32_t) const override { return true; }

  // The weighted sum of the two templates' values, without the map. Throws when not initialised or
  // when a template holds fewer data words than are compared.
  float rawSim(const vqc_AdvancedCue& cue1, const vqc_AdvancedCue& cue2) const;

  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override;
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override;

  // Repairs one flipped bit through the template's Hamming code: 0 intact, 1 repaired, 2 beyond
  // repair, 3 the damage points outside, or one of the constants above. Throws for null.
  int32_t repair(void* cueTemplate, int32_t sizeInBytes) const override;
  using evc_Relator::repair;

  // Does not look at the Hamming words.
  bool isConsistent(const void* cueTemplate, ebs_String* report) const override;

 private:
  vqc_TemplateRelation relation() const;
  void convertFrom(const vqc_Relator& relator);

  bool initialisedE = false;
  vqc_RelatorKernel kernelE;
};

}  // namespace pictor
