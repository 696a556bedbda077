#include "pictor/face_toolkit/vcl/carrier_inputs.h"

#include <utility>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/evc/pre_cue.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vop/script_scl_op.h"

namespace pictor {

namespace {

constexpr const char* kGetImageGraph =
    "void vcl_getImageGraph( epi_CommonDCR& dcrA, ebs_ObjectPtr& imagePtrA, ebs_ObjectPtr& "
    "graphPtrA, bool colorImagePreferredA )";

}  // namespace

void vcl_getImageGraph(const epi_CommonDCR& carrier, ebs_ObjectPtr& image, ebs_ObjectPtr& graph,
                       bool colourPreferred) {
  const ebs_ObjectSet& items = carrier.items();
  if (items.contains(epi_MAIN_BYTE_IMAGE) && items.contains(epi_MAIN_SPATIAL_GRAPH)) {
    image = vde_moduleImage(items, colourPreferred, kGetImageGraph);
    graph = items.objectRef(epi_MAIN_SPATIAL_GRAPH).ptr();
    return;
  }
  if (items.contains(epi_PRE_CUE)) {
    const auto& preCue = items.objectRef(epi_PRE_CUE).object<evc_PreCue>();
    if (colourPreferred && preCue.hasUVByteImage()) {
      auto joined = ert_make<eim_SegmLCByteImage>();
      preCue.getSegmLCByteImage(*joined);
      image = std::move(joined);
    } else {
      auto grey = ert_make<eim_ByteImage>();
      preCue.getByteImage(*grey);
      image = std::move(grey);
    }
    auto landmarks = ert_make<egp_SpatialGraph>();
    preCue.getGraph(*landmarks);
    graph = std::move(landmarks);
    return;
  }
  throw ert_Error(
      "%s:\nData carrier does not contain the required input data for this module.\nExpected is "
      "either an Image+Graph from preceding Landmarker Module or a Pretemplate.\n",
      kGetImageGraph);
}

namespace {

void store(ebs_ObjectSSet& attributes, const char* name, float value) {
  attributes.set(name, ebs_FloatObj(value));
}

void addPose(const egp_SpatialGraph& graph, ebs_ObjectSSet& attributes,
             vde_EulerConvention convention) {
  const ets_Float3DVec angles = vde_poseVec(graph.principalMatE, convention);
  store(attributes, "tilt", angles.x);
  store(attributes, "pan", angles.y);
  store(attributes, "roll", angles.z);
  const egp_SpatialNode* left = graph.findNode(0);
  const egp_SpatialNode* right = graph.findNode(1);
  if (left && right) {
    store(attributes, "eye-dist", static_cast<float>((left->posE - right->posE).norm()));
  }
}

void addLight(const ebs_FloatArr& light, ebs_ObjectSSet& attributes) {
  if (light.size() <= 3) {
    throw ert_Error(
        "%s:\ninvalid light vector",
        "void vcl_getAllAttributes( const epi_CommonDCR& dcrA, ebs_ObjectSSet& outSetA, "
        "vde_EulerConvention conventionA )");
  }
  store(attributes, "light-x", light[0]);
  store(attributes, "light-y", light[1]);
  store(attributes, "light-z", light[2]);
  store(attributes, "light-a", light[3]);
}

}  // namespace

void vcl_getAllAttributes(const epi_CommonDCR& carrier, ebs_ObjectSSet& attributes,
                          vde_EulerConvention convention) {
  attributes.clear();
  if (carrier.contains(epi_MAIN_SPATIAL_GRAPH)) {
    addPose(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH), attributes, convention);
  }
  if (carrier.contains(epi_LIGHT_INFO)) {
    addLight(ebs_checkedCast<ebs_FloatArr>(carrier.item(epi_LIGHT_INFO)), attributes);
  }
  if (carrier.contains(epi_AGE)) {
    store(attributes, "age", ebs_checkedCast<ebs_FloatObj>(carrier.item(epi_AGE)).value());
  }
  if (carrier.contains(epi_ATTRIBUTES)) {
    attributes.merge(ebs_checkedCast<ebs_ObjectSSet>(carrier.item(epi_ATTRIBUTES)));
  }
}

namespace {

constexpr const char* kAttrVec =
    "ets_FloatVec vcl_attrVec( const ebs_ObjectSSet& attrSetA, const ebs_ObjectCollection& "
    "selectionA )";

float mapped(const ebs_ObjectSSet& selection, int32_t index, const ebs_String& name, float value) {
  if (!selection.contains("map")) return value;
  const ebs_Object* map = selection.objectRef("map").get();
  if (const auto* op = ebs_cast<ets_ScalarOperator>(map)) return op->map(value);
  if (const auto* script = ebs_cast<ebs_StringObj>(map)) {
    return vop_ScriptSclOp(script->value().c_str()).map(value);
  }
  throw ert_Error("%s:\nSelection '%i' (%s): 'map' contains invalid operator (%s)", kAttrVec, index,
                  name, map ? map->className() : "NULL");
}

}  // namespace

ets_FloatVec vcl_attrVec(const ebs_ObjectSSet& attributes, const ebs_ObjectCollection& selections) {
  ets_FloatVec vec(selections.size());
  for (int32_t i = 0; i < selections.size(); ++i) {
    const auto* selection = ebs_cast<ebs_ObjectSSet>(selections.objectPtrAt(i).get());
    if (!selection) throw ert_Error("%s:\nselection '%i' must be ebs_ObjectSSet", kAttrVec, i);
    const ebs_String& name = selection->toString("type");
    if (attributes.contains(name)) {
      vec[i] = mapped(*selection, i, name, attributes.toFloat(name));
    } else if (selection->contains("default")) {
      vec[i] = selection->toFloat("default");
    } else {
      throw ert_Error(
          "%s:\nSelection '%i': Required attribute '%s' not found.\nThere is pobably a missing "
          "module in the preceding pipeline.\n",
          kAttrVec, i, name);
    }
  }
  return vec;
}

}  // namespace pictor
