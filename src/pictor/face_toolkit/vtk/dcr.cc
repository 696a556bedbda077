#include "pictor/face_toolkit/vtk/dcr.h"

#include <algorithm>
#include <cstring>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/evc/cue.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {
namespace {

// Runs the work, turning a toolkit error into a vtk_Error of the format, which gets the error's
// text where it has a %s.
template <class Work, class... Args>
auto rewrapped(Work work, const char* format, const Args&... args) {
  try {
    return work();
  } catch (const ert_Error& error) {
    throw vtk_Error(format, args..., error.what());
  }
}

uint8_t clamped(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

const egp_SpatialGraph* toolkitGraph(const epi_CommonDCR& carrier) {
  if (!carrier.contains(epi_TOOLKIT_GRAPH)) return nullptr;
  return ebs_cast<egp_SpatialGraph>(&carrier.item(epi_TOOLKIT_GRAPH));
}

// The face template, unwrapped from its id; null when there is none.
const evc_Cue* faceTemplate(const epi_CommonDCR& carrier) {
  if (!carrier.contains(epi_MAIN_VISUAL_CUE)) return nullptr;
  const ebs_Object* cue = &carrier.item(epi_MAIN_VISUAL_CUE);
  if (const auto* wrapper = ebs_cast<evc_IdCue>(cue)) return &wrapper->cue();
  return ebs_cast<evc_Cue>(cue);
}

}  // namespace

vtk_DCR::vtk_DCR() : carrierE(std::make_unique<epi_CommonDCR>()) {}

vtk_DCR::vtk_DCR(const void* carrier) : vtk_DCR() { *this = carrier; }

vtk_DCR::~vtk_DCR() = default;

vtk_DCR& vtk_DCR::operator=(const vtk_DCR& other) {
  if (this != &other) *carrierE = *other.carrierE;
  return *this;
}

vtk_DCR& vtk_DCR::operator=(const void* carrier) {
  const auto* source = static_cast<const epi_CommonDCR*>(carrier);
  if (source && source != carrierE.get()) *carrierE = *source;
  return *this;
}

void vtk_DCR::putImage(const void* buffer, uint32_t width, uint32_t height, vtk_ImageType type) {
  constexpr const char* kSignature =
      "void vtk_DCR::putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, "
      "vtk_ImageType typeA )";
  for (uint32_t id : {epi_MAIN_SPATIAL_GRAPH, epi_TOOLKIT_GRAPH, epi_POSE_INFO, epi_CLASS_INFO,
                      epi_PRE_CUE, epi_MAIN_VISUAL_CUE, epi_CLASS_TYPE, epi_CLASS_VALUE, epi_AGE,
                      epi_LIGHT_INFO, epi_LM_ID, epi_ATTRIBUTES, epi_SURFACE_GRAPH}) {
    carrierE->remove(id);
  }
  const int64_t bytesPerPixel = type == vtk_RGB_BYTE ? 3 : 1;
  if (int64_t{width} * height > 2147483647 / bytesPerPixel) {
    throw vtk_Error(
        "%s:\nImage is too large.\nImages bigger than 2 Gigabytes are currently not supported by "
        "the SDK.",
        kSignature);
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const auto w = static_cast<int32_t>(width);
  const auto h = static_cast<int32_t>(height);
  rewrapped(
      [&] {
        if (type == vtk_MONO_BYTE) {
          carrierE->remove(epi_MAIN_UV_IMAGE);
          auto& grey = carrierE->set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE);
          grey.size(w, h);
          // An empty picture copies nothing; its data pointer may then be null, which memcpy must
          // not be given even for no bytes.
          if (width && height) std::memcpy(grey.data(), bytes, size_t{width} * height);
        } else if (type == vtk_RGB_BYTE) {
          auto& grey = carrierE->set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE);
          auto& colour = carrierE->set<eim_UVByteImage>(epi_MAIN_UV_IMAGE);
          grey.size(w, h);
          colour.size(w, h);
          const int64_t pixels = int64_t{width} * height;
          for (int64_t i = 0; i < pixels; ++i) {
            const int32_t red = bytes[3 * i], green = bytes[3 * i + 1], blue = bytes[3 * i + 2];
            grey.data()[i] = clamped((19596 * red + 38469 * green + 7471 * blue + 32768) >> 16);
            colour.data()[i].u =
                clamped(((-9568 * red - 18874 * green + 28443 * blue + 32768) >> 16) + 128);
            colour.data()[i].v =
                clamped(((40436 * red - 33883 * green - 6554 * blue + 32768) >> 16) + 128);
          }
        } else {
          throw vtk_Error("%s:\ninvalid type value '%i'", kSignature, static_cast<int32_t>(type));
        }
        carrierE->approved(true);
      },
      "%s:\n%s", kSignature);
}

void vtk_DCR::setAcquisitionTime(int64_t time) {
  rewrapped([&] { carrierE->acquisitionTime(static_cast<double>(time)); }, "%s:\n%s",
            "void vtk_DCR::setAcquisitionTime( int64 timeA )");
}

bool vtk_DCR::approved() const {
  return rewrapped([&] { return carrierE->approved(); }, "bool vtk_DCR::approved() const:\n%s");
}

void vtk_DCR::approved(bool approved) {
  rewrapped([&] { carrierE->approved(approved); }, "void vtk_DCR::approved( bool approvedA ):\n%s");
}

float vtk_DCR::confidence() const {
  return rewrapped([&] { return carrierE->confidence(); },
                   "float vtk_DCR::confidence() const:\n%s");
}

int32_t vtk_DCR::trackID() const {
  return rewrapped([&] { return carrierE->trackID(); }, "int32 vtk_DCR::trackID() const:\n%s");
}

float vtk_DCR::age() const {
  constexpr const char* kSignature = "float vtk_DCR::age() const";
  if (!carrierE->contains(epi_AGE)) {
    throw vtk_Error("%s:\nData Carrier does not contain an age value.\n", kSignature);
  }
  const auto* age = ebs_cast<ebs_FloatObj>(&carrierE->item(epi_AGE));
  if (!age) throw vtk_Error("%s:\nInvalid age object in data carrier.\n", kSignature);
  return age->value();
}

void vtk_DCR::boundingBox(float& xMin, float& yMin, float& xMax, float& yMax) const {
  constexpr const char* kSignature =
      "void vtk_DCR::boundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const";
  if (!carrierE->contains(epi_TOOLKIT_BOUNDING_BOX)) {
    throw vtk_Error("%s:\nNo bounding box information available in data carrier.", kSignature);
  }
  const ets_FloatRect box =
      rewrapped([&] { return carrierE->boundingBox(); }, "%s:\n%s", kSignature);
  xMin = box.x1();
  yMin = box.y1();
  xMax = box.x2();
  yMax = box.y2();
}

bool vtk_DCR::getPoseAngles(float* tilt, float* pan, float* roll) const {
  const auto write = [&](float t, float p, float r) {
    if (tilt) *tilt = t;
    if (pan) *pan = p;
    if (roll) *roll = r;
  };
  return rewrapped(
      [&] {
        if (carrierE->contains(epi_POSE_INFO)) {
          // A copy, class-checked: a pose of another class fails as a toolkit error.
          ebs_FloatArr angles;
          static_cast<ebs_Object&>(angles) = carrierE->item(epi_POSE_INFO);
          if (angles.size() <= 2) return false;
          write(angles[0], angles[1], angles[2]);
          return true;
        }
        if (carrierE->contains(epi_MAIN_SPATIAL_GRAPH)) {
          const ets_Float3DVec pose = vde_poseVec(
              carrierE->spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMatE, vde_CONVENTION_1);
          write(pose.x, pose.y, pose.z);
          return true;
        }
        return false;
      },
      "%s:\nInternal Error\n%s",
      "bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const");
}

int32_t vtk_DCR::numberOfNodes() const {
  return rewrapped(
      [&] {
        const egp_SpatialGraph* graph = toolkitGraph(*carrierE);
        return graph ? graph->nodeCount() : 0;
      },
      "int32 vtk_DCR::numberOfNodes() const:\n%s");
}

namespace {

// The node at the list position; throws the message without a graph. A position that the graph
// does not have is refused too, since reading it would read past the node list.
const egp_SpatialNode& nodeAt(const epi_CommonDCR& carrier, int32_t index, const char* missing,
                              const char* signature) {
  const egp_SpatialGraph* graph = toolkitGraph(carrier);
  if (!graph) throw vtk_Error("%s", missing);
  if (index < 0 || index >= graph->nodeCount()) {
    throw vtk_Error("%s:\nindexA (%i) is out of range", signature, index);
  }
  return graph->node(index);
}

}  // namespace

int32_t vtk_DCR::nodeID(int32_t index) const {
  constexpr const char* kSignature = "int32 vtk_DCR::nodeID( int32 indexA ) const";
  return nodeAt(*carrierE, index,
                "int32 vtk_DCR::nodeID( int32 indexA ) const: no node ID information available",
                kSignature)
      .idE;
}

float vtk_DCR::nodeXPosition(int32_t index) const {
  return nodeAt(*carrierE, index,
                "float vtk_DCR::nodeXPosition( int32 indexA ) const: no position information "
                "available",
                "float vtk_DCR::nodeXPosition( int32 indexA ) const")
      .posE.x;
}

float vtk_DCR::nodeYPosition(int32_t index) const {
  return nodeAt(*carrierE, index,
                "float vtk_DCR::nodeYPosition( int32 indexA ) const: no position information "
                "available",
                "float vtk_DCR::nodeYPosition( int32 indexA ) const")
      .posE.y;
}

bool vtk_DCR::getNodePosition(int32_t nodeId, float* x, float* y, float* z) const {
  const egp_SpatialGraph* graph = toolkitGraph(*carrierE);
  if (!graph) return false;
  const egp_SpatialNode* node = graph->findNode(nodeId);
  if (!node) return false;
  if (x) *x = node->posE.x;
  if (y) *y = node->posE.y;
  if (z) *z = node->posE.z;
  return true;
}

uint32_t vtk_DCR::templateSize() const {
  constexpr const char* kSignature = "uint32 vtk_DCR::templateSize() const";
  const evc_Cue* cue = faceTemplate(*carrierE);
  if (!cue) throw vtk_Error("%s:\nNo template available.", kSignature);
  return rewrapped([&] { return 4 * static_cast<uint32_t>(cue->exportSize()); },
                   "%s:\nInternal Error\n%s", kSignature);
}

uint32_t vtk_DCR::getTemplate(void* buffer, uint32_t bufferSize) const {
  constexpr const char* kSignature =
      "uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const";
  const evc_Cue* cue = faceTemplate(*carrierE);
  if (!cue) throw vtk_Error("%s:\nNo template available.", kSignature);
  return rewrapped(
      [&] {
        const uint32_t required = 4 * static_cast<uint32_t>(cue->exportSize());
        if (bufferSize < required) {
          throw vtk_Error("%s:\nBuffer size is too small - %i bytes required.", kSignature,
                          static_cast<int32_t>(required));
        }
        return static_cast<uint32_t>(
            cue->exportArr(static_cast<uint32_t*>(buffer), static_cast<int32_t>(bufferSize / 4)));
      },
      "%s:\nInternal Error\n%s", kSignature);
}

}  // namespace pictor
