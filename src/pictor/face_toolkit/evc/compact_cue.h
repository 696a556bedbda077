// The form in which a float cue is stored and matched: each component is a signed integer of 2 to
// 16 bits, packed as ets/compact/packed_codes.h says.
#pragma once

#include "pictor/face_toolkit/evc/float_cue.h"

namespace pictor {

// How a dot product becomes a similarity.
enum evc_SimMapType : int32_t {
  evc_SM_RAW_SIM = 0,         // linearly
  evc_SM_STD_FERMI_SIM = 1,   // by the logistic function
  evc_SM_SOFT_FERMI_SIM = 2,  // a tenth of the first, and nine tenths of the second
};

// To and from the enumerator's name. Both throw for what is none.
const char* evc_name(evc_SimMapType type);
evc_SimMapType evc_simMapType(const char* name);

// The name in text, and the number in binary.
esm_OutStream& operator<<(esm_OutStream& out, evc_SimMapType type);
esm_InStream& operator>>(esm_InStream& in, evc_SimMapType& type);

class evc_CompactCue : public evc_FermiCue {
  EBS_CLASS(evc_CompactCue, evc_Cue);

 public:
  // With more components a correlation could overflow.
  static constexpr int32_t kMaxSize = 4096;

  evc_CompactCue() = default;

  // Quantises the cue so that its largest component uses all the bits. Throws for a width or a
  // length out of range.
  void create(const evc_FloatCue& cue, int32_t bits);

  int32_t size() const { return sizeE; }
  int32_t bits() const { return bitsE; }
  float invNorm() const { return invNormE; }
  const ebs_ShortArr& dataArr() const { return dataArrE; }

  // The sum of round(a * b / 4096) over the codes, each aligned to the top of an int16. Throws for
  // unequal sizes and for a width out of range.
  static int32_t rawCorrl(const uint16_t* data1, uint32_t size1, uint32_t bits1,
                          const uint16_t* data2, uint32_t size2, uint32_t bits2);

  // About the dot product of the float cues that the two were made from. This and the similarities
  // throw unless the other cue is a compact cue of the same format and size.
  float rawSim(const evc_Cue& other) const;
  float sim(const evc_Cue& other) const override;

  // From 0 to 1; 0 for an unknown map.
  float sim(const evc_Cue& other, evc_SimMapType map) const;

  // The same for two templates, whose class ids and checksums are not tested.
  static float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2, int32_t size2,
                   evc_SimMapType map = evc_SM_STD_FERMI_SIM);

  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;
  int32_t importArr(const uint32_t* words, int32_t size) override;

  void clear() override { dataArrE.clear(); }

 private:
  // Throws unless the data holds all the codes: a cue read from a stream with a size or width
  // that its data cannot hold would otherwise be correlated beyond its data.
  void requireCodes() const;

  int32_t sizeE = 0;
  int32_t bitsE = 16;
  float invNormE = 1;  // turns an aligned code back into a component
  ebs_ShortArr dataArrE;
};

}  // namespace pictor
