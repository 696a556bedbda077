// The two cues that hold a quantised face template (the word layouts are in template_codes.h).
//
// vqc_Cue keeps the quantised values with the fields that describe them, and exports them as a
// plain compact template. vqc_AdvancedCue is an advanced compact template itself, word for word:
// 4-bit values, a score, and the checksum and Hamming code, which every change keeps sealed.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/evc/cue.h"

namespace pictor {

class vqc_Cue : public evc_Cue {
  EBS_CLASS(vqc_Cue, evc_Cue);

 public:
  vqc_Cue() = default;

  int32_t formatId() const override { return formatIdE; }

  // The data become ceil(size / pack size) zero words. Throws unless the pack size is set.
  void setSize(int32_t size);

  // The plain compact template: 11 header words and the data words.
  int32_t exportSize() const override;
  // Throws when fewer than exportSize() words are given.
  int32_t exportArr(uint32_t* words, int32_t size) const override;
  // Throws for a template that does not fit the `size` words, has a wrong sum, another class or
  // another export format; the cue is then left as it was.
  int32_t importArr(const uint32_t* words, int32_t size) override;

  const uint32_t* dataWords() const { return reinterpret_cast<const uint32_t*>(dataE.data()); }
  int32_t dataWordCount() const { return dataE.size(); }
  uint32_t* dataWords() { return reinterpret_cast<uint32_t*>(dataE.data()); }

  int32_t sizeE = 0;      // the number of quantised values
  int32_t bitsE = 0;      // bits a value
  int32_t packSizeE = 0;  // values a data word, from the least significant bits up
  ebs_IntArr dataE;       // the packed values, uint32 words
  int32_t formatIdE = 0;
  float invNormE = 1.0f;  // 1 / sqrt(the raw self similarity)
  uint32_t imageStampE = 0;
};

class vqc_AdvancedCue : public evc_Cue {
  EBS_CLASS(vqc_AdvancedCue, evc_Cue);

 public:
  vqc_AdvancedCue() = default;
  // Assigns the object: another advanced cue, or a vqc_Cue of 4-bit values, which is converted.
  explicit vqc_AdvancedCue(const ebs_Object& object) { *this = object; }

  // -1 while the template is empty.
  int32_t formatId() const override;
  float score() const override;
  // Writes the score word and seals the template again. Throws for an empty or damaged template.
  void score(float value) override;

  int32_t exportSize() const override { return templateE.size(); }
  int32_t exportArr(uint32_t* words, int32_t size) const override;
  // Takes the template whole and checks it; a template that fails the check has been taken.
  int32_t importArr(const uint32_t* words, int32_t size) override;

  void clear() override { templateE.clear(); }

  // A template of `values` 4-bit values, all 0, without a score, sealed. Throws unless `values`
  // is a multiple of 8.
  void alloc(int32_t values);

  // Throws for an empty, damaged or inconsistent template.
  void checkConsistency() const;

  // Sets the checksum, then the Hamming words, and checks the result.
  void seal();

  int32_t wordCount() const { return templateE.size(); }
  const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(templateE.data()); }
  uint32_t* words() { return reinterpret_cast<uint32_t*>(templateE.data()); }

  ebs_IntArr templateE;  // uint32 words in the advanced layout

 private:
  void convertFrom(const vqc_Cue& cue);
};

}  // namespace pictor
