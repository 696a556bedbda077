#include "pictor/face_toolkit/ege/rbf_maps.h"

#include <cfloat>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/enum_names.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {
namespace {

constexpr const char* kNames[] = {"ege_RBF_IDENTITY",
                                  "ege_RBF_LINEAR",
                                  "ege_RBF_THIN_PLATE_SPLINE",
                                  "ege_RBF_GAUSSIAN",
                                  "ege_RBF_GAUSSIAN_AUTO",
                                  "ege_RBF_GAUSSIAN_AUTO_LOCAL",
                                  "ege_RBF_TRANS_FUNC",
                                  "ege_RBF_ONE_SIDE_CUBIC_SPLINE",
                                  "ege_RBF_HAIRY",
                                  "ege_RBF_HAIRY_AUTO",
                                  "ege_RBF_HAIRY_AUTO_LOCAL"};

constexpr ets_EnumNames<ege_RBFType> kTypes(
    ege_RBF_IDENTITY, kNames, "ege_RBFType( ebs_String stringA ): invalid string '%s'",
    "ets_string( ege_RBFType ): invalid type number '%i'");

float cubicStep(float t) { return t >= 1 ? 0 : 1 - t * t * (3 - 2 * t); }

float cubicSpline(float t) {
  if (t >= 1) return 0;
  return t > 0.5f ? 2 * std::pow(1 - t, 3.0) : 1 + 6 * t * t * (t - 1);
}

// `where` and `quote` shape the error for a type outside the known ones: the fitting and the
// mapping report it differently.
float basis(ege_RBFType type, float squaredDistance, float squaredWidth, float sigma,
            const char* where = "estimateRBFTransform", bool quote = true) {
  // A function that is 1 at r = 0 is taken as 1 there also for a zero width or sigma, where its
  // quotient 0 / 0 would put NaN into the system or the mapped point.
  //
  // The float root of the float squared length: the same value as its double root rounded to
  // float, since a float's root is rounded correctly either way. The thin-plate logarithm, the
  // Gaussian exponential and the spline's cube are taken in double; every other function, and the
  // mapping's sums, in float.
  const float r = std::sqrt(squaredDistance);
  switch (type) {
    case ege_RBF_LINEAR:
      return r;
    case ege_RBF_THIN_PLATE_SPLINE:
      return r != 0 ? r * r * std::log(double{r}) : 0;
    case ege_RBF_GAUSSIAN:
    case ege_RBF_GAUSSIAN_AUTO:
    case ege_RBF_GAUSSIAN_AUTO_LOCAL:
      return r != 0 ? std::exp(double{-squaredDistance / squaredWidth}) : 1;
    case ege_RBF_TRANS_FUNC:
      return r != 0 ? cubicStep(r / sigma) : 1;
    case ege_RBF_ONE_SIDE_CUBIC_SPLINE:
      return r != 0 ? cubicSpline(r / sigma) : 1;
    case ege_RBF_HAIRY:
    case ege_RBF_HAIRY_AUTO:
    case ege_RBF_HAIRY_AUTO_LOCAL:
      return std::sqrt(squaredDistance + squaredWidth);
    default:
      throw ert_Error(quote ? "%s: undefined radial basis function type '%d'"
                            : "%s: undefined radial basis function type %d",
                      where, static_cast<int32_t>(type));
  }
}

// For each point the squared distance to the nearest earlier one; for the first, to the nearest of
// all.
template <class Cluster>
ebs_FloatArr squaredGaps(const Cluster& points) {
  ebs_FloatArr gaps(points.size());
  gaps.fill(FLT_MAX);
  for (int32_t i = 1; i < points.size(); ++i) {
    for (int32_t j = 0; j < i; ++j) {
      const float square = (points[i] - points[j]).sqrNorm();
      gaps[i] = std::min(gaps[i], square);
      if (j == 0) gaps[0] = std::min(gaps[0], square);
    }
  }
  return gaps;
}

}  // namespace

ege_RBFType ege_rbfType(const ebs_String& name) { return kTypes.value(name); }

ebs_String ets_string(ege_RBFType type) { return kTypes.name(type); }

esm_OutStream& operator<<(esm_OutStream& out, ege_RBFType type) { return kTypes.write(out, type); }

esm_InStream& operator>>(esm_InStream& in, ege_RBFType& type) { return kTypes.read(in, type); }

template <class Map, class Cluster, class Alt>
template <class Warp>
void ege_TmplRBFMap<Map, Cluster, Alt>::describeWarp(ebs_Schema<Warp>& s) {
  s.version(101, ebs_VersionForm::kLabelledValue);
  s.field("src cluster = ", &ege_TmplRBFMap::srcClusterE);
  s.field("dst cluster = ", &ege_TmplRBFMap::dstClusterE);
  s.field("type = ", &ege_TmplRBFMap::typeE);
  s.field("alt type = ", &ege_TmplRBFMap::altTypeE);
  s.field("sigma = ", &ege_TmplRBFMap::sigmaE);
  const auto forgetWeights = [](ege_TmplRBFMap& self) { self.initializedE = false; };
  s.beforeRead(forgetWeights);
  s.afterAssign(forgetWeights);
  s.tightConvertText();
}

template <class Map, class Cluster, class Alt>
bool ege_TmplRBFMap<Map, Cluster, Alt>::hasRadialPart() const {
  return typeE != ege_RBF_IDENTITY && srcClusterE.size() > Vec::kDimensions;
}

template <class Map, class Cluster, class Alt>
void ege_TmplRBFMap<Map, Cluster, Alt>::init() const {
  if (srcClusterE.size() != dstClusterE.size()) {
    throw ert_Error(
        "void ege_RBFMap%iD::init() const: source and destination clusters have incompatible size "
        "'%d' '%d'",
        Vec::kDimensions, srcClusterE.size(), dstClusterE.size());
  }
  altE = srcClusterE.alt(dstClusterE, altTypeE);
  if (hasRadialPart()) solveWeights(chooseWidths());
  initializedE = true;
}

// Sets the squared widths that mapping uses and returns those of the system. They differ for the
// automatic types only: the system takes the smallest squared gap itself, mapping the square of
// the sigma made from it, which can be a float step apart.
template <class Map, class Cluster, class Alt>
ebs_FloatArr ege_TmplRBFMap<Map, Cluster, Alt>::chooseWidths() const {
  squaredWidthsE = squaredGaps(srcClusterE);
  if (typeE == ege_RBF_GAUSSIAN_AUTO_LOCAL || typeE == ege_RBF_HAIRY_AUTO_LOCAL) {
    return squaredWidthsE;
  }
  if (typeE == ege_RBF_GAUSSIAN_AUTO || typeE == ege_RBF_HAIRY_AUTO) {
    ebs_FloatArr smallest(squaredWidthsE.size());
    smallest.fill(squaredWidthsE.min());
    sigmaE = std::sqrt(smallest[0]);
    squaredWidthsE.fill(sigmaE * sigmaE);
    return smallest;
  }
  squaredWidthsE.fill(sigmaE * sigmaE);
  return squaredWidthsE;
}

template <class Map, class Cluster, class Alt>
void ege_TmplRBFMap<Map, Cluster, Alt>::solveWeights(const ebs_FloatArr& systemWidths) const {
  const int32_t count = srcClusterE.size();
  ets_FloatMat system(count, count);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = 0; j <= i; ++j) {
      const float square = (srcClusterE[i] - srcClusterE[j]).sqrNorm();
      system[i][j] = system[j][i] = basis(typeE, square, systemWidths[i], sigmaE);
    }
  }

  weightsE.size(count);
  for (int32_t axis = 0; axis < Vec::kDimensions; ++axis) {
    ets_FloatVec misses(count);
    for (int32_t i = 0; i < count; ++i) {
      misses[i] = dstClusterE[i][axis] - altE.apply(srcClusterE[i])[axis];
    }
    bool solved;
    const ets_FloatVec weights = system.solve(misses, &solved);
    if (!solved) ert_printMessage("init: matrix inversion failed for %cCoeffs.\n", "xyz"[axis]);
    for (int32_t i = 0; i < count; ++i) weightsE[i][axis] = weights[i];
  }
}

// The 3D warp is solved lazily too (and at once when assigned): mapping with weights left from
// other clusters would give points that belong to neither.
template <class Map, class Cluster, class Alt>
const Alt& ege_TmplRBFMap<Map, Cluster, Alt>::alt() const {
  if (!initializedE) init();
  return altE;
}

template <class Map, class Cluster, class Alt>
const Map& ege_TmplRBFMap<Map, Cluster, Alt>::map(const Vec& in, Vec& out) const {
  Vec warped = alt().apply(in);
  for (int32_t i = 0, count = hasRadialPart() ? srcClusterE.size() : 0; i < count; ++i) {
    warped += basis(typeE, (in - srcClusterE[i]).sqrNorm(), squaredWidthsE[i], sigmaE,
                    Vec::kDimensions == 2 ? "ege_RBFMap2D::project" : "ege_RBFMap3D::map", false) *
              weightsE[i];
  }
  out = warped;
  return *this;
}

template <class Map, class Cluster, class Alt>
void ege_TmplRBFMap<Map, Cluster, Alt>::map(const Cluster& in, Cluster& out) const {
  out.size(in.size());
  for (int32_t i = 0; i < in.size(); ++i) map(in[i], out[i]);
}

template <class Map, class Cluster, class Alt>
bool ege_TmplRBFMap<Map, Cluster, Alt>::equals(const ebs_Object& object) const {
  if (!Map::equals(object)) return false;
  const auto& other = static_cast<const ege_TmplRBFMap&>(object);
  return typeE == other.typeE && altTypeE == other.altTypeE && sigmaE == other.sigmaE &&
         srcClusterE == other.srcClusterE && dstClusterE == other.dstClusterE;
}

template <class Map, class Cluster, class Alt>
void ege_TmplRBFMap<Map, Cluster, Alt>::clear() {
  srcClusterE.clear();
  dstClusterE.clear();
  weightsE.release();
  initializedE = false;
}

template class ege_TmplRBFMap<ets_VectorMap2D, ege_Cluster2D, ets_Float2DAlt>;
template class ege_TmplRBFMap<ets_VectorMap3D, ege_Cluster3D, ets_Float3DAlt>;

EBS_DEFINE_CLASS(ege_RBFMap2D);
EBS_DEFINE_CLASS(ege_RBFMap3D);

void ege_RBFMap2D::describe(ebs_Schema<Self>& s) { describeWarp(s); }

void ege_RBFMap3D::describe(ebs_Schema<Self>& s) {
  describeWarp(s);
  s.afterAssign(&Self::init);
}

}  // namespace pictor
