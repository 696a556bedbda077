#include "pictor/face_toolkit/vfr/gabor_creators.h"

#include <cmath>
#include <utility>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/enum_names.h"
#include "pictor/face_toolkit/vfr/face_alignment.h"

namespace pictor {
namespace {

constexpr const char* kDataTypeNames[] = {"vfr_ABS_ONLY", "vfr_PHS_ONLY", "vfr_ABS_PHS_CONCAT",
                                          "vfr_ABS_PHS_INTERL"};
constexpr ets_EnumNames<vfr_CmplVecDataType> kDataTypes(
    vfr_ABS_ONLY, kDataTypeNames,
    "vfr_CmplVecDataType vfr_cmplVecDataType( const char* nameA ): could not parse '%s'",
    "const char* vfr_name( vfr_CmplVecDataType cmplVecDataTypeA ): unhandled type value '%lu'");

// Phase units per radian, 65536 / (2 pi).
constexpr double kPhaseUnitsPerRadian = 10430.378350470453;
constexpr double kTwoPi = 6.283185307179586;
// Longer vectors are refused, as a failed allocation, before anything is sized: nodes, kernels
// and ring points of a damaged module file would otherwise multiply past int32 and size the
// vector wrong, and a negative ring would be sized negative.
constexpr int64_t kMaxComponents = int64_t{1} << 28;

// The shared steps: the face aligned onto the reference in the work picture, its background and
// histogram treated as asked.
vfr_AlignedFace alignedFace(const eim_Image& image, const egp_SpatialGraph& graph,
                            const ebs_ObjectRef& reference, float eyeDistance, int32_t width,
                            bool suppressBackground, bool equalize, const char* signature) {
  const eim_ByteImage& picture = vfr_greyPicture(image, signature);
  vfr_AlignedFace face = vfr_alignFace(
      picture, graph, vfr_workReference(reference, eyeDistance, width, signature), width, width);
  if (suppressBackground) vfr_suppressBackground(face.picture, face.graph);
  if (equalize) vfr_equalizeFace(face.picture, face.graph);
  return face;
}

}  // namespace

const char* vfr_name(vfr_CmplVecDataType type) { return kDataTypes.name(type); }

vfr_CmplVecDataType vfr_cmplVecDataType(const char* name) { return kDataTypes.value(name); }

esm_OutStream& operator<<(esm_OutStream& out, vfr_CmplVecDataType type) {
  return kDataTypes.write(out, type);
}

esm_InStream& operator>>(esm_InStream& in, vfr_CmplVecDataType& type) {
  return kDataTypes.read(in, type);
}

void vfr_mirrorJet(ebs_AbsPhase* jet, int32_t levels, int32_t directions) {
  for (int32_t level = 0; level < levels; ++level) {
    ebs_AbsPhase* row = jet + level * directions;
    for (int32_t k = 1; k < directions - k; ++k) std::swap(row[k], row[directions - k]);
    // 16-bit two's complement: -32768 stays.
    row[0].phase.angle = static_cast<int16_t>(-row[0].phase.angle);
  }
}

// The Gabor-jet creator.

EBS_DEFINE_CLASS(vfr_GaborFeatureVectorCreator);

void vfr_GaborFeatureVectorCreator::describe(ebs_Schema<Self>& s) {
  s.version(104);
  s.field("gabor param =           ", &Self::gaborParamE);
  s.field("ref graph =             ", &Self::refGraphE);
  s.field("filter bit =            ", &Self::filterBitE).since(102);
  s.field("mirror bit =            ", &Self::mirrorBitE).since(103);
  s.field("eye distance =          ", &Self::eyeDistanceE);
  s.field("work width =            ", &Self::workWidthE);
  s.field("background suppression = ", &Self::backgroundSuppressionE).since(104);
  s.field("hist equalization =     ", &Self::histEqualizationE);
  s.field("cmpl vec data type =    ", &Self::cmplVecDataTypeE).since(101);
  s.field("normalize vector =      ", &Self::normalizeVectorE);
  s.field("vector map =            ", &Self::vectorMapE);
}

void vfr_GaborFeatureVectorCreator::resolveFileRefs() {
  refGraphE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

float vfr_GaborFeatureVectorCreator::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                             ets_FloatVec& vec) const {
  static const char* const kSignature =
      "void vfr_GaborFeatureVectorCreator::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const";
  vfr_name(cmplVecDataTypeE);  // refuses a type that only binary data can hold
  const vfr_AlignedFace face = alignedFace(image, graph, refGraphE, eyeDistanceE, workWidthE,
                                           backgroundSuppressionE, histEqualizationE, kSignature);
  const ebs_BitField filter = vfr_nodeMask(filterBitE);
  egc_APhHomCueArr jets;
  vfr_extractJets(face.picture, gaborParamE, face.graph, filter, jets);

  if (mirrorBitE != -1) {
    if (!gaborParamE.parametric()) {
      throw ert_Error("%s:\nif cue mirroring is enabled, gabor param need to be compact",
                      kSignature);
    }
    const ebs_BitField mirrored = vfr_nodeMask(mirrorBitE < 0 ? -2 : mirrorBitE);
    int32_t index = 0;
    for (const egp_SpatialNode& node : face.graph.nodes()) {
      if (!node.isSelectedBy(filter)) continue;
      if (node.isSelectedBy(mirrored)) {
        vfr_mirrorJet(jets.data() + index * jets.jetLength(), gaborParamE.levels(),
                      gaborParamE.directions());
      }
      ++index;
    }
  }

  const int32_t n = jets.size() * jets.jetLength();
  const ebs_AbsPhase* elements = jets.data();
  const bool both =
      cmplVecDataTypeE == vfr_ABS_PHS_CONCAT || cmplVecDataTypeE == vfr_ABS_PHS_INTERL;
  vec.size(both ? 2 * n : n);
  for (int32_t i = 0; i < n; ++i) {
    const float magnitude = elements[i].abs;
    const float phase = vfr_phaseRadians(elements[i].phase.angle);
    switch (cmplVecDataTypeE) {
      case vfr_ABS_ONLY:
        vec[i] = magnitude;
        break;
      case vfr_PHS_ONLY:
        vec[i] = phase;
        break;
      case vfr_ABS_PHS_CONCAT:
        vec[i] = magnitude;
        vec[n + i] = phase;
        break;
      case vfr_ABS_PHS_INTERL:
        vec[2 * i] = magnitude;
        vec[2 * i + 1] = phase;
        break;
    }
  }
  vfr_finishVector(vec, normalizeVectorE, vectorMapE, kSignature);
  return 1.0f;
}

// The gradient-phase creator.

EBS_DEFINE_CLASS(vfr_GradPhaseFeatureVectorCreator);

void vfr_GradPhaseFeatureVectorCreator::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("gabor param =            ", &Self::gaborParamE);
  s.field("ref graph =              ", &Self::refGraphE);
  s.field("filter bit =             ", &Self::filterBitE);
  s.field("mirror bit =             ", &Self::mirrorBitE);
  s.field("eye distance =           ", &Self::eyeDistanceE);
  s.field("work width =             ", &Self::workWidthE);
  s.field("background suppression = ", &Self::backgroundSuppressionE).since(102);
  s.field("hist equalization =      ", &Self::histEqualizationE);
  s.field("radius =                 ", &Self::radiusE);
  s.field("displacements =          ", &Self::displacementsE);
  s.field("triangles =              ", &Self::trianglesE).since(101);
  s.field("vector map =             ", &Self::vectorMapE);
}

void vfr_GradPhaseFeatureVectorCreator::resolveFileRefs() {
  refGraphE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

float vfr_GradPhaseFeatureVectorCreator::process(const eim_Image& image,
                                                 const egp_SpatialGraph& graph,
                                                 ets_FloatVec& vec) const {
  static const char* const kSignature =
      "void vfr_GradPhaseFeatureVectorCreator::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const";
  const vfr_AlignedFace face = alignedFace(image, graph, refGraphE, eyeDistanceE, workWidthE,
                                           backgroundSuppressionE, histEqualizationE, kSignature);
  const ebs_BitField filter = vfr_nodeMask(filterBitE);
  const ebs_IntArr used = face.graph.indexArr(filter);
  if (!gaborParamE.parametric()) {
    throw ert_Error(
        "%s:\ngabor parameters must be specified in compact form (levels, "
        "directions, ...)",
        kSignature);
  }
  const int32_t levels = gaborParamE.levels();
  const int32_t directions = gaborParamE.directions();
  const int32_t ring = displacementsE;
  const int32_t pairsPerPoint = trianglesE ? 2 : 1;
  const int64_t components =
      int64_t{used.size()} * levels * directions * std::max(ring, 0) * pairsPerPoint;
  if (ring < 0 || components > kMaxComponents) {
    throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n",
                    "void ert_TmplArr<Type>::size( int32 sizeA )",
                    static_cast<int32_t>(std::min<int64_t>(components, INT32_MAX)),
                    static_cast<int32_t>(sizeof(float)));
  }
  ets_FloatVec out(static_cast<int32_t>(components));
  out.fill(0);
  const ebs_BitField mirrorMask = vfr_nodeMask(mirrorBitE < 0 ? -2 : mirrorBitE);

  ege_Cluster2D points;
  egc_APhHomCueArr jets;
  for (int32_t level = 0; level < levels && ring > 0; ++level) {
    const double k = gaborParamE.maximum() * std::pow(double{gaborParamE.factor()}, level);
    egc_GaborParam bank;
    bank.createKArr(1, directions, k, 1.0, gaborParamE.sigma(), gaborParamE.precision());
    egc_APhSpcCueImg transform;
    transform.setImage(face.picture, bank);
    const float distance = static_cast<float>(kTwoPi / k) * radiusE;

    for (int32_t j = 0; j < used.size(); ++j) {
      const egp_SpatialNode& node = face.graph.node(used[j]);
      const bool mirrored = mirrorBitE != -1 && node.isSelectedBy(mirrorMask);
      // Point 0 is the node; point b lies at the angle 2 pi (b - 1) / D on the ring.
      points.size(ring + 1);
      points[0] = node.posE.xy();
      for (int32_t b = 1; b <= ring; ++b) {
        const auto theta = static_cast<float>(kTwoPi * (b - 1) / ring);
        const float dx = distance * std::cos(theta);
        points[b] =
            node.posE.xy() + ets_Float2DVec(mirrored ? -dx : dx, distance * std::sin(theta));
      }
      transform.extractCues(points, jets);

      // The value of the pair (a, c) for direction m, in radians.
      const auto pairValues = [&](int32_t a, int32_t c, float* target) {
        ets_Float2DVec delta = points[c] - points[a];
        delta.y = -delta.y;
        const ebs_AbsPhase* jetA = jets.data() + a * jets.jetLength();
        const ebs_AbsPhase* jetC = jets.data() + c * jets.jetLength();
        for (int32_t m = 0; m < directions; ++m) {
          const int32_t e = mirrored && m >= 1 ? directions - m : m;
          const auto expected =
              static_cast<int32_t>(std::lrint((bank.kArr()[e] * delta) * kPhaseUnitsPerRadian));
          const auto difference =
              static_cast<int16_t>(jetC[e].phase.angle - expected - jetA[e].phase.angle);
          const float value = vfr_phaseRadians(difference);
          target[m] = mirrored && m == 0 ? -value : value;
        }
      };
      float* block = out.data() + (int64_t{j} * levels + level) * ring * directions * pairsPerPoint;
      for (int32_t i = 1; i <= ring; ++i) {
        pairValues(0, i, block);
        block += directions;
        if (trianglesE) {
          pairValues(i == 1 ? ring : i - 1, i, block);
          block += directions;
        }
      }
    }
  }
  vfr_finishVector(out, false, vectorMapE, kSignature);
  vec = std::move(out);
  return 1.0f;
}

}  // namespace pictor
