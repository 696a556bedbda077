// A template is a cue exported as 32-bit words in the machine's byte order, so that it can be
// stored, sent and compared without building an object.
//
// Word 0 is its size in bytes and word 1 the class id of the cue; the rest is the class's own. One
// word is chosen so that all of them sum to 0xFFFFFFFF. Sizes that are passed along count words.
#pragma once

#include <cstdint>

namespace pictor {

inline constexpr int32_t evc_kSizeWord = 0;
inline constexpr int32_t evc_kClassWord = 1;
inline constexpr int32_t evc_kCommonHeaderWords = 2;

inline constexpr uint32_t evc_kIntactSum = 0xffffffff;

// The words that the template claims to have; 0 for null.
inline int32_t evc_wordCount(const uint32_t* words) {
  return words ? words[evc_kSizeWord] / sizeof(uint32_t) : 0;
}

// The sum of the words, modulo 2^32.
uint32_t evc_wordSum(const uint32_t* words, int32_t count);

// Sets the checksum word of the `count` words so that they sum to evc_kIntactSum.
void evc_sealChecksum(uint32_t* words, int32_t count, int32_t checksumWord);

// False for null, for a size of 0x40000 bytes or more, and for a wrong sum.
bool evc_checksumOk(const uint32_t* words);

// The similarity of two templates of compact cues or arrays of them; an array counts with its best
// match, and at least 0. Throws for other classes and for sizes that do not fit the data.
float evc_sim(const uint32_t* words1, int32_t size1, const uint32_t* words2, int32_t size2);

// The same for templates whose own size words are trusted.
float evc_sim2(const uint32_t* words1, const uint32_t* words2);

}  // namespace pictor
