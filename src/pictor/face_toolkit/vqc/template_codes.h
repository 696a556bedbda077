// The word layouts of the quantiser's compact templates and the codes that protect them.
//
// A plain compact template is an 11-word header and the packed quantised values, which fill each
// data word from the least significant bits up. An advanced compact template holds 4-bit values,
// eight a word, and besides its checksum an extended Hamming code that repairs any one flipped bit
// and detects two. It is sealed checksum first: the two Hamming words sum to 0, so setting them
// leaves the checksum intact, while the code covers the checksum word.
#pragma once

#include <cstdint>

namespace pictor {

// The words of a plain compact template; the data words follow the header.
enum vqc_CueWord : int32_t {
  vqc_kCueSizeWord = 0,      // bytes, 4 x words
  vqc_kCueClassWord = 1,     // the class id of vqc_Cue
  vqc_kCueExportWord = 2,    // the export format, 0
  vqc_kCueFormatWord = 3,    // the cue format id
  vqc_kCueValuesWord = 4,    // the number of quantised values
  vqc_kCueBitsWord = 5,      // bits a value
  vqc_kCuePackWord = 6,      // values a data word
  vqc_kCueInvNormWord = 7,   // a float's bits
  vqc_kCueStampWord = 8,     // the image stamp
  vqc_kCueDataSizeWord = 9,  // the number of data words
  vqc_kCueChecksumWord = 10,
  vqc_kCueHeaderWords = 11,
};

// The words of an advanced compact template; the cue size / 8 data words follow the header.
enum vqc_AdvancedCueWord : int32_t {
  vqc_kAdvSizeWord = 0,  // bytes, 4 x words
  vqc_kAdvClassWord = 1,
  vqc_kAdvChecksumWord = 2,
  vqc_kAdvFormatWord = 3,
  vqc_kAdvHammingWord = 4,         // the code word h
  vqc_kAdvNegatedHammingWord = 5,  // -h
  vqc_kAdvScoreWord = 6,           // the score in units of 2^-28
  vqc_kAdvValuesWord = 7,          // the number of 4-bit values, a multiple of 8
  vqc_kAdvInvNormWord = 8,         // a float's bits
  vqc_kAdvHeaderWords = 11,        // words 9 and 10 are 0
};

// The score word: score x 2^28 in single precision, rounded to the nearest integer (ties to even).
// A template without a score holds -1.
int32_t vqc_scoreWord(float score);
float vqc_scoreOf(int32_t word);

// Sets data[index] so that the `size` words sum to 0xFFFFFFFF and returns it. Throws for an index
// outside the array.
uint32_t vqc_checksumSetup(uint32_t* data, int32_t size, int32_t index);

// The extended Hamming code word of the array, words posIdx and negIdx left out. Bits 2 up hold
// the exclusive or of the positions (32 x word + bit) of all set bits, bit 1 their parity, and bit
// 0 makes the count of set bits even. Throws for arrays of 2^25 words or more.
uint32_t vqc_hammingParity(const uint32_t* data, int32_t size, int32_t posIdx, int32_t negIdx);

// Stores the code word at posIdx and its negation at negIdx, and returns the negation. Throws for
// an index outside the array, posIdx checked first.
uint32_t vqc_hammingSetup(uint32_t* data, int32_t size, int32_t posIdx, int32_t negIdx);

enum vqc_HammingResult : int32_t {
  vqc_kHammingIntact = 0,
  vqc_kHammingOneError = 1,       // correctable
  vqc_kHammingUncorrectable = 2,  // an even number of errors, both code copies damaged
  vqc_kHammingOutside = 3,        // an index, or the damaged position, outside the array
};

// The state of the array against its stored code. One intact code copy suffices.
vqc_HammingResult vqc_hammingTest(const uint32_t* data, int32_t size, int32_t posIdx,
                                  int32_t negIdx);

// The same; a single damaged bit is flipped back and both code words are rewritten.
vqc_HammingResult vqc_hammingCorrect(uint32_t* data, int32_t size, int32_t posIdx, int32_t negIdx);

}  // namespace pictor
