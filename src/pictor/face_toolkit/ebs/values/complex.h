// Complex numbers in Cartesian and polar form, and the 16-bit angle with its table arithmetic.
#pragma once

#include <cstdint>

namespace pictor {

class esm_InStream;
class esm_OutStream;
struct ebs_AbsPhase;

// Which number to take from a complex value.
enum ebs_CmplConvType : int32_t { ebs_CMPL_REAL = 1, ebs_CMPL_IMAG = 2, ebs_CMPL_ABS = 3 };

struct ebs_Complex {
  ebs_Complex() = default;
  constexpr ebs_Complex(float real, float imaginary) : re(real), im(imaginary) {}
  explicit ebs_Complex(const ebs_AbsPhase& polar);

  // The magnitude, computed in double.
  float abs() const;

  bool operator==(const ebs_Complex& other) const { return re == other.re && im == other.im; }

  // Text is "( 1 + i2 )".
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  float re = 0;
  float im = 0;
};

struct ebs_PhaseTables {
  static constexpr int kBins = 512;
  static constexpr int kUnitsPerBin = 128;
  static constexpr int kRatioSteps = 16384;

  float sine[kBins];  // at the centre of each bin
  float cosine[kBins];
  uint16_t arcTangent[kRatioSteps + 1];  // of the ratios 0 to 1, in angle units
};

// Built at the first call.
const ebs_PhaseTables& ebs_phaseTables();

// An angle of which 65536 units are a full turn, so that sums wrap by themselves.
struct ebs_Phase {
  static constexpr int32_t kHalfTurn = 32768;

  ebs_Phase() = default;
  constexpr explicit ebs_Phase(int32_t units) : angle(static_cast<int16_t>(units)) {}

  // The angle of the point, from the table; 0 for the origin.
  ebs_Phase(float x, float y);
  explicit ebs_Phase(const ebs_Complex& point) : ebs_Phase(point.re, point.im) {}

  // From the tables, corrected to first order: the error stays below 2e-5.
  float sin() const;
  float cos() const;

  bool operator==(const ebs_Phase& other) const { return angle == other.angle; }

  // Text is "0.25PI ".
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  int16_t angle = 0;
};

struct ebs_AbsPhase {
  ebs_AbsPhase() = default;
  constexpr ebs_AbsPhase(float magnitude, ebs_Phase angle) : abs(magnitude), phase(angle) {}
  explicit ebs_AbsPhase(float real) : abs(real < 0 ? -real : real) {}
  explicit ebs_AbsPhase(const ebs_Complex& point) : abs(point.abs()), phase(point) {}

  bool operator==(const ebs_AbsPhase& other) const {
    return abs == other.abs && phase == other.phase;
  }

  // Text is "2 exp( 0.25PI i ) "; binary has six bytes.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  float abs = 0;
  ebs_Phase phase;
};

}  // namespace pictor
