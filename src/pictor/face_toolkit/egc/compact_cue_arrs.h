// Face templates keep their jets in fixed point so that they are small, export to flat 32-bit
// words and compare fast (compact_relator.h):
//
//   egc_APhCompactCueArr   every entry as an int16 magnitude and an int16 phase
//   egc_APhReducedCueArr   the same packed into a bit stream of abs bits + phs bits per entry
//
// Neither hands out single jets: `cue(index)` throws, so the comparisons of cue collections that
// walk the jets throw too.
#pragma once

#include "pictor/face_toolkit/egc/hom_cue_arrs.h"

namespace pictor {

class egc_APhReducedCueArr;

// The bank as the templates describe it.
struct egc_CompactHeader {
  int32_t levels = 0;
  int32_t directions = 0;
  float maximum = 0;
  float factor = 0;
  float sigma = 0;
  float precision = 0;

  // The six numbers of a generated bank, or for one given entry by entry those that its arrays
  // suggest: the directions run until the first wave vector without a y component.
  static egc_CompactHeader of(const egc_GaborParam& gaborParam);
};

class egc_APhCompactCueArr : public evc_CueCollection {
  EBS_VALUE_CLASS(egc_APhCompactCueArr, evc_CueCollection);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueCollection);

  // Magnitudes of whole arrays are stored in units of 2^-14 of the normalised jet, magnitudes
  // stored one jet at a time in units of 2^-15. Both saturate at the largest int16.
  static constexpr float kArrayScale = 16384;
  static constexpr float kJetScale = 32768;
  static constexpr int32_t kHeaderWords = 12;

  egc_APhCompactCueArr() = default;

  // Room for `cues` jets of the bank.
  void init(int32_t cues, const egc_GaborParam& gaborParam);

  // Stores jet `index`, normalised; the jet must be an egc_APhCue of the bank's length.
  void cue(int32_t index, const evc_Cue& jet);

  // Throws: the jets are not handed out one by one.
  const evc_Cue& cue(int32_t index) const override;
  int32_t size() const override { return cuesE; }

  // Word 0 the word count, 1 the class id, 2 the version, then the header and the data.
  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;
  // Also takes the export of an egc_APhReducedCueArr.
  int32_t importArr(const uint32_t* words, int32_t size) override;

  // The conversions of assignment.
  egc_APhCompactCueArr& operator=(const egc_APhHomCueArr& jets);
  egc_APhCompactCueArr& operator=(const egc_APhReducedCueArr& reduced);
  using evc_CueCollection::operator=;
  egc_APhCompactCueArr& operator=(const egc_APhCompactCueArr&) = default;

  const ebs_ShortArr& data() const { return dataE; }
  int32_t blockSize() const { return blockSizeE; }
  egc_CompactHeader header() const;

 private:
  void setHeader(const egc_CompactHeader& header, int32_t cues);
  void checkData(const char* signature) const;

  ebs_ShortArr dataE;  // magnitude and phase of jet j, entry e at 2 * (j * block size + e)
  int32_t blockSizeE = 0;
  int32_t cuesE = 0;
  int32_t levelsE = 0;
  int32_t directionsE = 0;
  float maximumE = 0;
  float factorE = 0;
  float sigmaE = 0;
  float precisionE = 0;
  egc_APhCue workingE;
};

class egc_APhReducedCueArr : public evc_CueCollection {
  EBS_VALUE_CLASS(egc_APhReducedCueArr, evc_CueCollection);

 public:
  EBS_ASSIGNS_THROUGH(evc_Cue);
  EBS_ASSIGNS_THROUGH(evc_CueCollection);

  static constexpr int32_t kHeaderWords = 11;

  egc_APhReducedCueArr() = default;

  const evc_Cue& cue(int32_t index) const override;
  int32_t size() const override { return cuesE; }

  int32_t exportSize() const override;
  int32_t exportArr(uint32_t* words, int32_t size) const override;
  int32_t importArr(const uint32_t* words, int32_t size) override;

  // Encodes with this array's bit widths, which must lie in 1 ... 14 and 1 ... 16; the magnitude
  // in the low bits of each code, the phase above it, codes back to back from bit 0.
  egc_APhReducedCueArr& operator=(const egc_APhCompactCueArr& compact);
  egc_APhReducedCueArr& operator=(const egc_APhHomCueArr& jets);
  using evc_CueCollection::operator=;
  egc_APhReducedCueArr& operator=(const egc_APhReducedCueArr&) = default;

  // Decodes into (magnitude, phase) pairs in the compact scales; `size` must hold them all.
  void extractCues(int16_t* values, int32_t size) const;

  int16_t absBits() const { return absBitsE; }
  int16_t phsBits() const { return phsBitsE; }
  void bits(int16_t absBits, int16_t phsBits) {
    absBitsE = absBits;
    phsBitsE = phsBits;
  }
  egc_CompactHeader header() const;
  const ebs_IntArr& data() const { return dataE; }

 private:
  int32_t entryCount() const;

  int16_t absBitsE = 14;
  int16_t phsBitsE = 16;
  int16_t levelsE = 0;
  int16_t directionsE = 0;
  float maximumE = 0;
  float factorE = 0;
  float sigmaE = 0;
  int32_t cuesE = 0;
  float precisionE = 0;
  ebs_IntArr dataE;
};

// Decodes `entries` codes of the bit stream into `values` (2 per entry); words past `wordCount`
// read as 0. Throws when `size` cannot hold them, or for bit widths outside the allowed ranges.
void egc_APhReducedCueArr_extractCues(const uint32_t* words, int32_t wordCount, int32_t entries,
                                      int32_t absBits, int32_t phsBits, int16_t* values,
                                      int32_t size);

}  // namespace pictor
