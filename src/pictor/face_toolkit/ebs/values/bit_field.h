// A word of 32 flags.
#pragma once

#include <cstdint>

namespace pictor {

class esm_InStream;
class esm_OutStream;

class ebs_BitField {
 public:
  constexpr ebs_BitField(uint32_t word = 0) : wordE(word) {}

  // All flags; as a mask it selects everything.
  static constexpr ebs_BitField all() { return 0xffffffff; }

  // One flag; none for an index of 32 or more.
  static constexpr ebs_BitField bit(uint32_t index) { return index < 32 ? 1u << index : 0; }

  constexpr uint32_t word() const { return wordE; }

  // Whether any flag of the mask is set.
  constexpr bool intersects(ebs_BitField mask) const { return (wordE & mask.wordE) != 0; }
  constexpr bool test(uint32_t index) const { return intersects(bit(index)); }

  void setMask(ebs_BitField mask, bool on = true) {
    wordE = on ? wordE | mask.wordE : wordE & ~mask.wordE;
  }
  void setBit(uint32_t index, bool on = true) { setMask(bit(index), on); }

  constexpr ebs_BitField operator&(ebs_BitField other) const { return wordE & other.wordE; }
  constexpr ebs_BitField operator|(ebs_BitField other) const { return wordE | other.wordE; }
  constexpr bool operator==(ebs_BitField other) const { return wordE == other.wordE; }
  constexpr bool operator!=(ebs_BitField other) const { return wordE != other.wordE; }

  // Text is "0X1F"; reading takes any unsigned number.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

 private:
  uint32_t wordE;
};

}  // namespace pictor
