#include "pictor/face_toolkit/vtp/detection.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vtp/symmetry.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_Detection);
EBS_DEFINE_ABSTRACT_CLASS(vtp_Detector);

void vtp_Detection::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  // A detection equals any other, of this class or derived, whatever it measured.
  s.equalsDerived();
  s.field("id arr =     ", &Self::idArrE);
  s.field("det arr =    ", &Self::detArrE);
  s.field("detections = ", &Self::detectionsE);
  s.field("positions =  ", &Self::positionsE);
  // A stored detection whose lists do not match its ids, or hold a partial measurement, would
  // send every later operation past the end of an array; such a stream is refused.
  s.afterRead([](Self& self) {
    constexpr const char* kSignature = "esm_InStream& vtp_Detection::read( esm_InStream& inA )";
    if (self.detArrE.size() != self.slotCount()) {
      throw ert_Error("%s:\n%i measurement lists for %i ids", kSignature, self.detArrE.size(),
                      self.slotCount());
    }
    for (const ets_FloatVec& measurements : self.detArrE) {
      if (measurements.size() % kFloatsPerMeasurement != 0) {
        throw ert_Error("%s:\nmeasurement list of %i values", kSignature, measurements.size());
      }
    }
  });
}

void vtp_Detection::init(const ebs_IntArr& idArr) {
  idArrE = idArr;
  detArrE.size(idArr.size());
  reset();
}

void vtp_Detection::init(const ebs_IntArr& idArr, const egp_SpatialGraph& graph, float stdDev) {
  init(idArr);
  const float weight = stdDev > 0 ? static_cast<float>(1 / (double{stdDev} * stdDev)) : 0.0f;
  for (const egp_SpatialNode& node : graph.nodes()) {
    const int32_t index = idArrE.index(node.idE);
    if (index < slotCount()) add(index, node.posE.x, node.posE.y, weight, 0, weight);
  }
}

void vtp_Detection::reset() {
  for (ets_FloatVec& measurements : detArrE) measurements.size(0);
  detectionsE = 0;
  positionsE = 0;
}

void vtp_Detection::add(int32_t index, float x, float y, float c11, float c12, float c22) {
  ets_FloatVec& measurements = detArrE[index];
  if (measurements.empty()) ++positionsE;
  for (float value : {x, y, c11, c12, c22}) measurements.append(value);
  ++detectionsE;
}

void vtp_Detection::addCovariance(int32_t index, float x, float y, float varX, float cov,
                                  float varY) {
  const float det = varX * varY - cov * cov;
  if (det == 0) return;
  const float inverse = 1 / det;
  add(index, x, y, varY * inverse, -cov * inverse, varX * inverse);
}

void vtp_Detection::add(const vtp_Detection& other) {
  for (int32_t i = 0; i < slotCount(); ++i) {
    const int32_t j = other.idArrE.index(idArrE[i]);
    if (j >= other.slotCount() || other.detArrE[j].empty()) continue;
    // A copy, so that adding a detection to itself reads what was there before.
    const ets_FloatVec source = other.detArrE[j];
    if (detArrE[i].empty()) ++positionsE;
    detectionsE += source.size() / kFloatsPerMeasurement;
    for (float value : source) detArrE[i].append(value);
  }
}

void vtp_Detection::remove(int32_t id) {
  const int32_t index = idArrE.index(id);
  if (index >= slotCount() || detArrE[index].empty()) return;
  --positionsE;
  detectionsE -= measurementCount(index);
  detArrE[index].size(0);
}

void vtp_Detection::mapIds(const ebs_ObjectISet& map) {
  for (int32_t& id : idArrE) id = vtp_mappedId(map, id);
}

void vtp_Detection::transform(const ets_Float2DAlt& alt) {
  // A precision C of a point p is transpose(inverse(M)) C inverse(M) for the point M p + t.
  ets_Float2DMat inverse = alt.mat;
  inverse.invert();
  const ets_Float2DMat inverseTransposed(inverse.m[0][0], inverse.m[1][0], inverse.m[0][1],
                                         inverse.m[1][1]);
  for (ets_FloatVec& measurements : detArrE) {
    for (int32_t k = 0; k < measurements.size(); k += kFloatsPerMeasurement) {
      float* m = &measurements[k];
      const ets_Float2DVec position = alt * ets_Float2DVec(m[0], m[1]);
      const ets_Float2DMat precision(m[2], m[3], m[3], m[4]);
      const ets_Float2DMat mapped = inverseTransposed * precision * inverse;
      m[0] = position.x;
      m[1] = position.y;
      m[2] = mapped.m[0][0];
      m[3] = mapped.m[0][1];
      m[4] = mapped.m[1][1];
    }
  }
}

void vtp_Detection::mirror(int32_t xA) {
  transform(ets_Float2DAlt({static_cast<float>(xA), 0}, ets_Float2DMat(-1, 0, 0, 1)));
}

void vtp_Detection::precisionSum3D(ets_FloatMat& mat) const {
  for (int32_t i = 0; i < slotCount(); ++i) {
    float s11 = 0;
    float s12 = 0;
    float s22 = 0;
    const ets_FloatVec& m = detArrE[i];
    for (int32_t k = 0; k < m.size(); k += kFloatsPerMeasurement) {
      s11 += m[k + 2];
      s12 += m[k + 3];
      s22 += m[k + 4];
    }
    mat[3 * i][3 * i] += s11;
    mat[3 * i][3 * i + 1] += s12;
    mat[3 * i + 1][3 * i] += s12;
    mat[3 * i + 1][3 * i + 1] += s22;
  }
}

void vtp_Detection::weightedPosSum3D(ets_FloatVec& vec) const {
  for (int32_t i = 0; i < slotCount(); ++i) {
    float sx = 0;
    float sy = 0;
    const ets_FloatVec& m = detArrE[i];
    for (int32_t k = 0; k < m.size(); k += kFloatsPerMeasurement) {
      sx += m[k + 2] * m[k] + m[k + 3] * m[k + 1];
      sy += m[k + 3] * m[k] + m[k + 4] * m[k + 1];
    }
    vec[3 * i] += sx;
    vec[3 * i + 1] += sy;
  }
}

void vtp_Detection::isoPrecisionSum(ets_FloatMat& mat) const {
  for (int32_t i = 0; i < slotCount(); ++i) {
    float trace = 0;
    const ets_FloatVec& m = detArrE[i];
    for (int32_t k = 0; k < m.size(); k += kFloatsPerMeasurement) trace += m[k + 2] + m[k + 4];
    mat[i][i] = static_cast<float>(double{mat[i][i]} + 0.5 * trace);
  }
}

void vtp_Detection::isoWeightedPosSum(ets_FloatVec& xVec, ets_FloatVec& yVec) const {
  xVec.size(slotCount());
  yVec.size(slotCount());
  for (int32_t i = 0; i < slotCount(); ++i) {
    float x = 0;
    float y = 0;
    const ets_FloatVec& m = detArrE[i];
    for (int32_t k = 0; k < m.size(); k += kFloatsPerMeasurement) {
      const float weight = 0.5f * (m[k + 2] + m[k + 4]);
      x += weight * m[k];
      y += weight * m[k + 1];
    }
    xVec[i] = x;
    yVec[i] = y;
  }
}

// A detector equals any other detector unless its class compares more.
void vtp_Detector::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

float vtp_Detector::process(const eim_Image&, const egp_SpatialGraph&, vtp_Detection&) const {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "float vtp_Detector::process( const eim_Image& imageA, const egp_SpatialGraph& "
                  "graphA, vtp_Detection& detectionA ) const",
                  className());
}

}  // namespace pictor
