#include "pictor/face_toolkit/vpt/scale_pre_cue.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vpi/stored_planes.h"

namespace pictor {

float nodeDistance01(const egp_SpatialGraph& graph) {
  const egp_SpatialNode* first = nullptr;
  const egp_SpatialNode* second = nullptr;
  for (const egp_SpatialNode& node : graph.nodes()) {
    if (node.idE == 0) first = &node;
    if (node.idE == 1) second = &node;
    if (first && second) break;
  }
  if (!first || !second) return -1.0f;
  const ets_Float3DVec difference = second->posE - first->posE;
  return std::sqrt(difference * difference);
}

// ---- vpt_SclPreCue

EBS_DEFINE_CLASS(vpt_SclPreCue);

namespace {

constexpr const char* kPreCueRead = "esm_InStream& vpt_SclPreCue::read( esm_InStream& inA )";
constexpr const char* kCreate =
    "void vpt_SclPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& "
    "graphA, int32 idA, evc_PreCue& preCueA ) const";
constexpr int32_t kRecordVersion = 101;
constexpr float kWarpScaleThreshold = 3.0f;

template <class PreCue, class Stream>
void streamFields(PreCue& preCue, Stream& stream) {
  stream.field("id =    ", preCue.idE);
  stream.field("image = ", preCue.imageE);
  stream.field("graph = ", preCue.graphE);
  stream.field("binary size = ", preCue.binarySizeE);
  stream.field("hash =        ", preCue.hashE);
}

}  // namespace

void vpt_SclPreCue::describe(ebs_Schema<Self>& s) {
  s.version(kRecordVersion);
  s.field("id =    ", &Self::idE).textOnly();
  s.field("image = ", &Self::imageE).textOnly();
  s.field("graph = ", &Self::graphE).textOnly();
  s.field("binary size = ", &Self::binarySizeE).textOnly();
  s.field("hash =        ", &Self::hashE).textOnly();
  s.custom(&Self::writeRecord, &Self::readRecord).binaryOnly();
}

void vpt_SclPreCue::writeRecord(esm_OutStream& out) const {
  vpi_writeFieldRecord(*this, out, [](auto& self, auto& stream) { streamFields(self, stream); });
}

void vpt_SclPreCue::readRecord(esm_InStream& in, int32_t version) {
  const auto fields = [](auto& self, auto& stream) { streamFields(self, stream); };
  if (version >= kRecordVersion) {
    vpi_readFieldRecord(*this, in, kPreCueRead, fields);
    return;
  }
  // Version 100 has the fields alone. Read aside, so that damaged data leaves the pre-cue as it
  // was.
  vpt_SclPreCue read;
  fields(read, in);
  *this = read;
}

void vpt_SclPreCue::seal() {
  binarySizeE = 0;
  hashE = 0;
  esm_OutMemStream out(esm_IO_BINARY);
  out << *this;
  uint32_t hash = 0;
  const std::string& bytes = out.bytes();
  for (size_t i = 0; i < bytes.size(); ++i)
    hash += uint32_t{static_cast<uint8_t>(bytes[i])} << (i % 4);
  binarySizeE = static_cast<int32_t>(bytes.size());
  hashE = hash;
}

// ---- vpt_SclPreCueCreator

EBS_DEFINE_CLASS(vpt_SclPreCueCreator);

void vpt_SclPreCueCreator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("ref graph =    ", &Self::refGraphE);
  s.field("ref distance = ", &Self::refDistanceE);
  s.field("ref center =   ", &Self::refCenterE);
  s.field("ref width =    ", &Self::refWidthE);
  s.field("ref height =   ", &Self::refHeightE);
  s.field("scl thr =      ", &Self::sclThrE);
}

const ebs_ClassId& vpt_SclPreCueCreator::preCueClassId() const {
  return vpt_SclPreCue::staticClassId();
}

namespace {

// Where the face lies in the photo: the frame centre, photo pixels per frame pixel, and the size
// of the frame that holds the reference rectangle turned by the face's roll.
struct FaceFrame {
  ets_Float3DVec center;
  float scale;
  float width;
  float height;
};

FaceFrame faceFrame(const vpt_SclPreCueCreator& creator, const egp_SpatialGraph& graph) {
  // A creator read without a reference graph, or with another object in its place, has no
  // reference nodes to fit; it is refused rather than followed.
  const auto* reference = ebs_cast<egp_SpatialGraph>(creator.refGraphE.get());
  if (!reference) throw ert_Error("%s:\nref graph is missing or not an egp_SpatialGraph", kCreate);
  // Reference graph units per frame pixel.
  const float referenceScale = nodeDistance01(*reference) / creator.refDistanceE;
  // A scale that is not positive and finite would make the crop, the warp and the block size
  // below empty, infinite or NaN.
  if (!(referenceScale > 0) || !std::isfinite(referenceScale)) {
    throw ert_Error("%s:\nref graph lacks nodes 0 and 1, or they coincide, or ref distance is 0",
                    kCreate);
  }
  const ets_Float3DVec center = reference->center() + creator.refCenterE * referenceScale;
  const ets_Float3DAlt fit = egp_rigidAlt3D(*reference, graph);

  FaceFrame frame;
  frame.center = fit * center;
  const double size = std::pow(static_cast<double>(fit.mat.det()), 1.0 / 3.0);
  frame.scale = static_cast<float>(size * referenceScale);
  // The same for a fit that lends the face no size.
  if (!(frame.scale > 0) || !std::isfinite(frame.scale)) {
    throw ert_Error("%s:\nthe reference graph does not fit graphA", kCreate);
  }
  const double rollDegrees = vde_poseVec(fit.mat, vde_CONVENTION_1).z;
  const auto roll = static_cast<float>(rollDegrees * M_PI / 180.0);
  const auto sin2 = static_cast<float>(std::sin(double{roll}) * std::sin(double{roll}));
  const auto cos2 = static_cast<float>(std::cos(double{roll}) * std::cos(double{roll}));
  frame.width = sin2 * creator.refHeightE + cos2 * creator.refWidthE;
  frame.height = cos2 * creator.refHeightE + sin2 * creator.refWidthE;
  return frame;
}

// The photo pixels of the scaled frame, one more at the far corner, cut at the photo's border.
ets_IntRect cropOf(const FaceFrame& frame, const eim_ByteImage& photo) {
  // The frame's size in photo pixels is a float; its corners are placed in double.
  const double halfWidth = double{frame.width * frame.scale} / 2;
  const double halfHeight = double{frame.height * frame.scale} / 2;
  const auto corner = [](double centre, double offset, float extra) {
    return base::SaturatingCast<int32_t>(static_cast<float>(centre + offset) + extra);
  };
  const ets_IntRect crop(
      corner(frame.center.x, -halfWidth, 0), corner(frame.center.y, -halfHeight, 0),
      corner(frame.center.x, halfWidth, 1), corner(frame.center.y, halfHeight, 1));
  return crop.intersection(ets_IntRect(0, 0, photo.width(), photo.height()));
}

int32_t roundedSize(float size) { return base::SaturatingCast<int32_t>(std::nearbyint(size)); }

// Means of blockSide x blockSide blocks of the crop, cut to whole blocks, into `image`; returns the
// crop that the blocks cover.
ets_IntRect averageBlocks(const eim_ByteImage& photo, ets_IntRect crop, int32_t blockSide,
                          eim_ByteImage& image) {
  crop.vecMax.x -= crop.width() % blockSide;
  crop.vecMax.y -= crop.height() % blockSide;
  const int32_t width = crop.width() / blockSide;
  const int32_t height = crop.height() / blockSide;
  image.size(width, height);
  image.fill(0);
  const auto factor = static_cast<float>(1.0 / (static_cast<double>(blockSide) * blockSide));
  std::vector<int64_t> sums(static_cast<size_t>(width), 0);
  int32_t written = 0;
  for (int32_t y = crop.y1(); y < crop.y2(); ++y) {
    const uint8_t* row = photo.row(y) + crop.x1();
    for (int32_t x = 0; x < width * blockSide; ++x) sums[x / blockSide] += row[x];
    if ((y - crop.y1() + 1) % blockSide != 0) continue;
    uint8_t* out = image.row((y - crop.y1()) / blockSide);
    for (int32_t x = 0; x < width; ++x) {
      const float mean = std::nearbyint(static_cast<float>(sums[x]) * factor);
      out[x] = static_cast<uint8_t>(std::clamp(mean, 0.0f, 255.0f));
      sums[x] = 0;
      ++written;
    }
  }
  if (written != image.size()) throw ert_Error("%s:\ninternal size mismatch", kCreate);
  return crop;
}

}  // namespace

void vpt_SclPreCueCreator::createPreCue(const eim_Image& image, const egp_SpatialGraph& graph,
                                        int32_t id, evc_PreCue& preCue) const {
  auto* target = ebs_cast<vpt_SclPreCue>(&preCue);
  if (!target) {
    throw ert_Error("%s:\ninvalid preCueA (%s); must be vpt_SclPreCue", kCreate,
                    preCue.className());
  }
  const eim_ByteImage* photo = ebs_cast<eim_ByteImage>(&image);
  if (const auto* lc = ebs_cast<eim_SegmLCByteImage>(&image)) photo = &lc->yImage();
  if (!photo) {
    throw ert_Error("%s:\nunsupported imageA (%s); must be eim_ByteImage or eim_SegmLCByteImage",
                    kCreate, image.className());
  }

  const FaceFrame frame = faceFrame(*this, graph);
  if (frame.scale < sclThrE) {
    const ets_IntRect crop = cropOf(frame, *photo);
    target->imageE.copy(*photo, crop);
    target->graphE = graph;
    target->graphE.translate2D(ets_Float2DVec(-crop.x1(), -crop.y1()));
  } else if (sclThrE < 2) {
    const float shrink = 1.0f / frame.scale;
    const ets_Float3DAlt toFrame(
        ets_Float3DVec(frame.width / 2, frame.height / 2, 0) - frame.center * shrink,
        ets_Float3DMat::scaling(shrink));
    ebs_ByteArr buffer;
    eim_filterWarp(target->imageE, *photo, ets_Float2DAlt(toFrame), roundedSize(frame.width),
                   roundedSize(frame.height), buffer, kWarpScaleThreshold, true);
    target->graphE.transform(toFrame, graph);
  } else {
    const int32_t blockSide = base::SaturatingCast<int32_t>(frame.scale);
    const ets_IntRect crop =
        averageBlocks(*photo, cropOf(frame, *photo), blockSide, target->imageE);
    target->graphE = graph;
    target->graphE.translate2D(ets_Float2DVec(-crop.x1(), -crop.y1()));
    target->graphE.scale(static_cast<float>(1.0 / blockSide), ets_Float3DVec(), target->graphE);
  }
  target->idE = id;
  target->seal();
}

}  // namespace pictor
