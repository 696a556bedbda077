// A grey cascade of box patterns. Each atom is one of 19 fixed patterns of weighted cells (side by
// side, stacked, centre-surround, checkerboard and corner patterns) placed in the window, measured
// on the integral image in wrapping integer arithmetic, scaled by the window's inverse deviation in
// Q14, quantised into 16 bins of 2^24 and looked up. The deviation is computed once per window, or
// given by the caller.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/vcf/cascade.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {

class esm_InStream;
class esm_OutStream;

struct vlf_CompactRectData {
  static constexpr int32_t kStoredBytes = 28;
  static constexpr int32_t kTypes = 19;
  static constexpr int32_t kOffsetSpan = 268435455;  // the width of the 16 bins less one

  // Whether the pattern lies in the window; throws for a type beyond the table.
  bool inside(int32_t patchWidth, int32_t patchHeight) const;
  void checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t = 0) const;
  // Pixels from the corner to the right and bottom edges of the pattern; 0 for a type beyond
  // the table, which the integrity check refuses.
  int32_t spanX(int32_t = 0) const;
  int32_t spanY(int32_t = 0) const;

  // arg weight times the pattern's weighted cell sum, modulo 2^32.
  int32_t response(const vlf_Patch& patch) const;
  // The vote for a normalised response; a shift of 32 or more gives 0.
  int32_t vote(int32_t normalised) const;

  // The pattern after each operation; where the pattern becomes the negative of a type, the vote
  // is negated too.
  void rotateRight(int32_t patchHeight, int32_t = 0);
  void rotateLeft(int32_t patchWidth, int32_t = 0);
  void mirrorX(int32_t patchWidth, int32_t = 0);
  void mirrorY(int32_t patchHeight, int32_t = 0);
  // The same vote for the response of opposite sign: bin k becomes bin 15 - k.
  void negate();

  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  uint8_t x = 0, y = 0;  // top left in the window
  uint8_t w = 0, h = 0;  // one cell
  uint8_t type = 0;
  uint8_t actShift = 0;
  uint16_t argWeight = 0;
  int8_t actArr[16] = {};
  int32_t argOffset = 0;  // in 2^-24 bins
};

class vlf_CompactRectFeature : public vcf_Cascade<vlf_CompactRectData, vlf_Feature> {
  EBS_CLASS(vlf_CompactRectFeature, vlf_Feature);

 public:
  vlf_CompactRectFeature() = default;

  void checkIntegrity() const override;

  float activity(const vlf_Patch& patch) const override;
  // Windows whose variance is below the minimal one are rejected; only the status is kept.
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override;
  int32_t process(const vlf_Patch& patch) const override;
  // With the caller's 1 / sigma: no variance test.
  int32_t process(const vlf_Patch& patch, float norm) const override;
  int32_t process(const vlf_Patch& patch, float norm, vlf_Opinion& opinion) const override;

  void roll(float angle) override;
  void mirror(float angle) override;

  float invAreaE = 0;  // 1 / (patch width x patch height), as stored
  float groundVarianceE = 0;

 private:
  float variance(const vlf_Patch& patch) const;
  // The stage's summed votes in 2^-16, for the Q14 normalisation q.
  float stageSum(const vlf_Patch& patch, int32_t q, int32_t begin, int32_t end) const;
};

// The checks that every compact feature makes of its tables: one threshold per stage, atoms as
// many as the stages hold and all inside the window, active stages within the stages. A stage
// without its threshold or atoms, which stored tables can give, would be read past their arrays.
template <class Feature>
void vlf_checkCascade(const Feature& feature, const char* signature,
                      const ebs_FloatArr* acceptance) {
  int64_t count = 0;
  for (int32_t i = 0; i < feature.stageSizeArrE.size(); ++i) {
    count += std::max<int16_t>(feature.stageSizeArrE[i], 0);
  }
  if (count != feature.atoms() || feature.rejThrArrE.size() != feature.stages() ||
      (acceptance && acceptance->size() != feature.stages())) {
    throw ert_Error("%s:\nstages and atoms do not fit together", signature);
  }
  if (feature.activeStagesE > feature.stages()) {
    throw ert_Error("%s:\nactiveStagesE > stageSizeArrE.size()", signature);
  }
}

}  // namespace pictor
