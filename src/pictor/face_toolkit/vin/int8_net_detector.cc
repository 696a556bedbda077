#include "pictor/face_toolkit/vin/int8_net_detector.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vin/net.h"

namespace pictor {

EBS_DEFINE_CLASS(vin_Int8NetDetector);

void vin_Int8NetDetector::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("name = ", &Self::nameE);
  s.field("pose estimator =  ", &Self::poseEstimatorE);
  s.field("ref graph =       ", &Self::refGraphE);
  s.field("ref distance =    ", &Self::refDistanceE);
  s.field("net =             ", &Self::netE);
  s.field("one act =         ", &Self::oneActE);
  s.field("zero act =        ", &Self::zeroActE);
  s.field("id arr =          ", &Self::idArrE);
  s.field("alt arr =         ", &Self::altArrE);
  s.field("input std dev =   ", &Self::inputStdDevE);
  s.field("input activity =  ", &Self::inputActivityE);
  s.field("precision =       ", &Self::precisionE);
  s.field("allow mirroring = ", &Self::allowMirroringE);
  // A parameter set tunes the measurements.
  s.assignFrom<ebs_ObjectSSet>([](Self& self, const ebs_ObjectSSet& params) {
    const auto number = [&](const char* key, float& value) {
      if (params.contains(key)) value = static_cast<float>(params.toDouble(key));
    };
    number("input std dev", self.inputStdDevE);
    number("input activity", self.inputActivityE);
    number("precision", self.precisionE);
    if (params.contains("allow mirroring")) self.allowMirroringE = params.toBool("allow mirroring");
  });
}

namespace {

constexpr const char* kProcess =
    "float vin_Int8NetDetector::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "vtp_Detection& detectionA ) const";

// The warp's reduction starts at this shrinking factor.
constexpr float kWarpScaleThreshold = 3.0f;

// The network reads bytes as q 2^-7 with q = byte - 128.
constexpr int32_t kInputExp = -7;
constexpr int32_t kInputZero = 128;

// Weighted moments of a landmark's activity: of 1, x, y, x^2, y^2 and x y.
struct Moments {
  double w = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;

  void add(double weight, double px, double py) {
    w += weight;
    x += weight * px;
    y += weight * py;
    xx += weight * px * px;
    yy += weight * py * py;
    xy += weight * px * py;
  }
};

ets_Float2DMat transposed(const ets_Float2DMat& m) {
  return {m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1]};
}

}  // namespace

// Multiplied by 9 and then divided, in that order: a factor 9 / (16 (one - zero)) taken first
// would round the weights otherwise, by a float step in about one case of six.
float vin_mapWeight(float value, float zeroAct, float oneAct) {
  return std::max(0.0f, value - zeroAct) * 9 / ((oneAct - zeroAct) * 16);
}

vin_Int8Image& vin_createFImage(const eim_ByteImage& sample, int32_t xOffs, int32_t yOffs,
                                const vin_ImageSize& size, vin_Int8Image& fImage) {
  if (xOffs < 0 || yOffs < 0 || int64_t{xOffs} + size.w > sample.width() ||
      int64_t{yOffs} + size.h > sample.height()) {
    throw ert_Error("%s:\noffset (%i,%i) out of range",
                    "vin_Int8Image& vin_NetDetector::createFImage( const eim_ByteImage& sampleA, "
                    "int32 xOffsA, int32 yOffsA, const vin_ImageSize& sizeA, vin_Int8Image& "
                    "fImageA )",
                    xOffs, yOffs);
  }
  fImage.init(size.w, size.h, 0, kInputExp);
  for (int32_t y = 0; y < size.h; ++y) {
    const uint8_t* bytes = sample.row(yOffs + y) + xOffs;
    int8_t* values = fImage.row(y);
    for (int32_t x = 0; x < size.w; ++x) values[x] = static_cast<int8_t>(bytes[x] - kInputZero);
  }
  return fImage;
}

ets_Float2DAlt vin_Int8NetDetector::createSample(const eim_Image& image,
                                                 const egp_SpatialGraph& graph,
                                                 const vin_ImageSize& size,
                                                 const ets_Float2DMat& mat, eim_ByteImage& sample,
                                                 ege_Cluster2D& cluster) const {
  constexpr const char* kSignature =
      "ets_Float2DAlt vin_Int8NetDetector::createSample( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, const vin_ImageSize& sizeA, const ets_Float2DMat& matA, "
      "eim_ByteImage& sampleA, ege_Cluster2D& clusterA ) const";
  const auto* photo = ebs_cast<eim_ByteImage>(&image);
  if (!photo) {
    throw ert_Error("%s:\nimageA (%s) must be eim_ByteImage", kSignature, image.className());
  }
  egp_SpatialGraph reference = refGraphE.object<egp_SpatialGraph>();
  // Reference nodes that the graph lacks (distance -1) or that coincide would mirror the sample or
  // scale it without bound.
  const float referenceDistance = refDistanceE.distance(reference);
  if (!(referenceDistance > 0)) {
    throw ert_Error("%s:\nref distance nodes (%i,%i) not apart in ref graph", kSignature,
                    refDistanceE.id1E, refDistanceE.id2E);
  }
  const float scale = refDistanceE.valueE / referenceDistance;

  // The sample shows the face at the graph's pan and tilt; the roll is left to the alignment.
  ets_Float3DMat pose = graph.principalMatE;
  if (const auto* estimator = poseEstimatorE.as<vde_PoseEstimator>()) {
    estimator->process(graph, pose);
  }
  const ets_Float3DVec angles = vde_poseVec(pose, vde_CONVENTION_1);
  const ets_Float3DMat inPlane(mat.m[0][0], mat.m[0][1], 0, mat.m[1][0], mat.m[1][1], 0, 0, 0, 1);
  const ets_Float3DMat turn = inPlane * (vde_poseMat({angles.x, angles.y, 0}, vde_CONVENTION_1) *
                                         ets_Float3DMat::scaling(scale));
  reference.rotate(turn, {0, 0, 0});

  ets_Float2DAlt toSample = egp_alt2D(graph, reference, ets_RIGID_MIRROR);
  cluster.size(0);
  for (const int32_t id : idArrE) {
    if (const egp_SpatialNode* node = graph.findNode(id)) {
      cluster.append(toSample * node->posE.xy());
    } else if (const egp_SpatialNode* expected = reference.findNode(id)) {
      cluster.append(expected->posE.xy());
    } else {
      // An id that neither graph has keeps a place at the origin, so that cluster points stay
      // at their channels.
      cluster.append(ets_Float2DVec());
    }
  }
  const ets_Float2DVec shift =
      ets_Float2DVec(static_cast<float>(0.5 * size.w), static_cast<float>(0.5 * size.h)) -
      cluster.center();
  cluster.translate(shift);
  toSample.vec += shift;
  eim_filterWarp(sample, *photo, toSample, size.w, size.h, kWarpScaleThreshold, true);
  return toSample;
}

float vin_Int8NetDetector::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                   vtp_Detection& detection) const {
  const auto* net = netE.as<vin_Int8Net>();
  if (!net) throw ert_Error("%s:\nmissing or invalid net", kProcess);
  const int32_t channels = idArrE.size();
  // Each channel needs its transform: a short or foreign entry is refused, not read past.
  if (altArrE.size() < channels) {
    throw ert_Error("%s:\n%i channel transforms for %i ids", kProcess, altArrE.size(), channels);
  }
  const vin_ImageSize& inputSize = net->fArea();
  eim_ByteImage sample;
  ege_Cluster2D expected;
  const ets_Float2DAlt toSample =
      createSample(image, graph, inputSize, ets_Float2DMat::identity(), sample, expected);
  vin_Int8Image input;
  vin_createFImage(sample, 0, 0, inputSize, input);
  vin_Int8Image map;
  map.init(net->rArea().w, net->rArea().h, 0, 0);
  ebs_ObjectStack stack;
  net->fwdMap(input, map, stack);

  // Channels are interleaved along x: column n j + k of a row is pixel j of channel k.
  // Without ids there is no channel, and no width to divide.
  const int32_t channelWidth = channels > 0 ? map.width() / channels : 0;
  const float unit = std::ldexp(1.0f, map.exp());
  float total = 0;
  for (int32_t k = 0; k < channels; ++k) {
    const auto* channelAlt = ebs_cast<ets_Float2DAlt>(altArrE.objectPtrAt(k).get());
    if (!channelAlt) throw ert_Error("%s:\nalt arr entry %i is no ets_Float2DAlt", kProcess, k);
    const ets_Float2DAlt& toMap = *channelAlt;
    const ets_Float2DVec prior = toMap * expected[k];
    // The prior's sums are taken in double like the rest: products of the float position
    // would move the variance, and so the precision, by many float steps.
    Moments moments;
    const double variance = double{inputStdDevE} * inputStdDevE;
    const double a0 = inputActivityE;
    const double ex = prior.x;
    const double ey = prior.y;
    moments.w = a0;
    moments.x = a0 * ex;
    moments.y = a0 * ey;
    moments.xx = a0 * (variance + ex * ex);
    moments.yy = a0 * (variance + ey * ey);
    moments.xy = a0 * ex * ey;
    for (int32_t y = 0; y < map.height(); ++y) {
      const int8_t* row = map.row(y);
      for (int32_t j = 0; j < channelWidth; ++j) {
        // Every pixel adds its weight, the negative ones of a map whose one act lies below its
        // zero act included.
        moments.add(vin_mapWeight(row[channels * j + k] * unit, zeroActE, oneActE), j, y);
      }
    }

    const double sum = moments.w > 0 ? moments.w : 1;
    const double meanX = moments.x / sum;
    const double meanY = moments.y / sum;
    const double varX = moments.xx / sum - meanX * meanX;
    const double varY = moments.yy / sum - meanY * meanY;
    const double cov = moments.xy / sum - meanX * meanY;
    const double det = varX * varY - cov * cov;
    const double factor = det > 0 ? precisionE / det : 0;
    const ets_Float2DMat mapPrecision(
        static_cast<float>(varY * factor), static_cast<float>(-cov * factor),
        static_cast<float>(-cov * factor), static_cast<float>(varX * factor));

    // Back into the photo: the mean by the inverse transform, the precision by M' C M.
    const ets_Float2DAlt toMapFromPhoto = toMap * toSample;
    ets_Float2DAlt toPhoto = toMapFromPhoto;
    toPhoto.invert();
    const ets_Float2DVec position =
        toPhoto * ets_Float2DVec(static_cast<float>(meanX), static_cast<float>(meanY));
    const ets_Float2DMat& m = toMapFromPhoto.mat;
    const ets_Float2DMat precision = transposed(m) * mapPrecision * m;

    const int32_t id = idArrE[k];
    const int32_t slot = detection.idArrE.index(id);
    if (slot >= detection.slotCount()) {
      throw ert_Error("%s:\nnode id '%i' not part of topology\n", kProcess, id);
    }
    detection.add(slot, position.x, position.y, precision.m[0][0], precision.m[0][1],
                  precision.m[1][1]);
    total += static_cast<float>(moments.w);
  }
  return total;
}

}  // namespace pictor
