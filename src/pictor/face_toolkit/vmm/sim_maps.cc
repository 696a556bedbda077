#include "pictor/face_toolkit/vmm/sim_maps.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

EBS_DEFINE_CLASS(vmm_ModelSimMap);

void vmm_ModelSimMap::describe(ebs_Schema<Self>&) {}

EBS_DEFINE_CLASS(vmm_LogSizeSimMap);

void vmm_LogSizeSimMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("cluster size cap = ", &Self::clusterSizeCapE);
  s.field("a =                ", &Self::aE);
  s.field("b =                ", &Self::bE);
  s.field("t min =            ", &Self::tMinE);
  s.field("t max =            ", &Self::tMaxE);
  s.writer([](const Self& self, esm_OutStream& out) {
    self.writeListed(out);
    self.checkConsistency();
  });
}

double vmm_LogSizeSimMap::shift(double size) const {
  const double clamped = std::max(std::min(size, static_cast<double>(clusterSizeCapE)), 1.0);
  return double{aE} - double{bE} * std::log10(clamped);
}

double vmm_LogSizeSimMap::map(double sim, double size) const {
  const double d = shift(size);
  if (sim < tMinE) {
    const float factor = tMinE > 0 ? static_cast<float>(d / tMinE + 1) : 1.0f;
    return sim * factor;
  }
  if (sim > tMaxE) {
    const float h = tMaxE < 1 ? static_cast<float>(d / (1 - double{tMaxE})) : 0.0f;
    return h + sim * (1 - double{h});
  }
  return sim + d;
}

double vmm_LogSizeSimMap::inverseMap(double sim, double size) const {
  const double d = shift(size);
  const double unshifted = sim - d;
  if (unshifted < tMinE) {
    float factor = tMinE > 0 ? static_cast<float>(d / tMinE + 1) : 1.0f;
    if (!(factor > 0)) factor = 1.0f;
    return sim / factor;
  }
  if (unshifted > tMaxE) {
    const float h = tMaxE < 1 ? static_cast<float>(d / (1 - double{tMaxE})) : 0.0f;
    return h < 1 ? (sim - h) / (1 - double{h}) : sim - h;
  }
  return unshifted;
}

void vmm_LogSizeSimMap::checkConsistency() const {
  static const char* const kSignature = "void vmm_LogSizeSimMap::checkConsistency() const";
  if (clusterSizeCapE < 1) throw ert_Error("%s:\nclusterSizeCapE < 1", kSignature);
  if (bE < 0) throw ert_Error("%s:\nbE < 0", kSignature);
  if (aE + tMaxE > 1) throw ert_Error("%s:\ntMaxE + aE > 1.0", kSignature);
  if (double{aE + tMinE} - double{bE} * std::log10(double(clusterSizeCapE)) < 0.0) {
    throw ert_Error("%s:\ntMinE + aE - bE * log10( double( clusterSizeCapE ) ) < 0.0", kSignature);
  }
}

}  // namespace pictor
