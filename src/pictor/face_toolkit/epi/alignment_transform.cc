#include "pictor/face_toolkit/epi/alignment_transform.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

// The nodes of the graph that the mask selects.
egp_SpatialGraph selected(const egp_SpatialGraph& graph, ebs_BitField mask) {
  egp_SpatialGraph part;
  for (const egp_SpatialNode& node : graph.nodes()) {
    if (node.bfE.intersects(mask)) part.appendNode() = node;
  }
  return part;
}

ets_FloatRect frameOf(const eim_Image& image) { return ets_FloatRect(image.rect()); }

}  // namespace

EBS_DEFINE_CLASS(epi_AltCnv);

void epi_AltCnv::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("src ref obj id =     ", &Self::srcRefObjIdE);
  s.field("dst ref obj ref =    ", &Self::dstRefObjRefE);
  s.field("group bf =           ", &Self::groupBfE);
  s.field("alt type =           ", &Self::altTypeE);
  s.field("pre alt ref =        ", &Self::preAltRefE);
  s.field("post alt ref =       ", &Self::postAltRefE);
  s.field("eff alt id =         ", &Self::effAltIdE);
  s.custom(&Self::writePairs, &Self::readPairs);
  s.copied(&Self::sourceIdsE);
  s.copied(&Self::targetIdsE);
  s.field("width =           ", &Self::widthE);
  s.field("height =          ", &Self::heightE);
  s.tightConvertText();
  epi_closingLine(s);
}

void epi_AltCnv::add(epi_DCRID source, epi_DCRID target) {
  sourceIdsE.append(static_cast<int32_t>(source));
  targetIdsE.append(static_cast<int32_t>(target));
}

void epi_AltCnv::writePairs(esm_OutStream& out) const {
  if (!out.isText()) {
    out << sourceIdsE << targetIdsE;
    return;
  }
  out.label("transform following objects:\n");
  for (int32_t i = 0; i < sourceIdsE.size(); ++i) {
    out << static_cast<epi_DCRID>(sourceIdsE[i]);
    out.label(" to ");
    out << static_cast<epi_DCRID>(targetIdsE[i]);
    out.label("\n");
  }
  out.label("end_of_list\n");
}

void epi_AltCnv::readPairs(esm_InStream& in) {
  sourceIdsE.size(0);
  targetIdsE.size(0);
  if (!in.isText()) {
    in >> sourceIdsE >> targetIdsE;
    // Pairs are read by position: a shorter target list would be read past its end.
    if (sourceIdsE.size() != targetIdsE.size()) {
      in.parseError("%i source ids for %i target ids", sourceIdsE.size(), targetIdsE.size());
    }
    return;
  }
  in.expect("transform following objects:");
  for (;;) {
    in.skipWhiteSpace();
    if (in.lookAhead("end_of_list")) break;
    // Data cut short names the end it lacks, rather than failing on an id that is not there.
    if (in.eof()) in.parseError("the list of objects ends without 'end_of_list'");
    epi_DCRID source;
    epi_DCRID target;
    in >> source;
    in.expect("to");
    in >> target;
    add(source, target);
  }
  in.expect("end_of_list");
}

void epi_AltCnv::clear() {
  dstRefObjRefE = ebs_ObjectFRef();
  preAltRefE.release();
  postAltRefE.release();
  sourceIdsE.size(0);
  targetIdsE.size(0);
}

void epi_AltCnv::resolveFileRefs() {
  dstRefObjRefE.resolveFileRefs();
  if (!preAltRefE.empty()) preAltRefE->resolveFileRefs();
  if (!postAltRefE.empty()) postAltRefE->resolveFileRefs();
}

ets_Float3DAlt epi_AltCnv::estimatedAlt(const epi_CommonDCR& carrier) const {
  if (!carrier.contains(srcRefObjIdE) || dstRefObjRefE.empty()) return ets_Float3DAlt::identity();
  if (!dstRefObjRefE.accessible() || dstRefObjRefE.get() == nullptr) {
    throw ert_Error("inProcess(): dstRefObjRefE: cannot read reference object from file '%s'",
                    dstRefObjRefE.fileName());
  }
  const ebs_Object& target = *dstRefObjRefE.get();
  const ebs_Object& source = carrier.item(srcRefObjIdE);
  const auto incomparable = [&]() {
    return ert_Error(
        "inProcess(): srcRefObjIdE '%s' refers to object '%s' which is not comparable to object of "
        "dstRefObjRefE '%s'",
        epi_name(srcRefObjIdE), source.className(), target.className());
  };
  // Image infos and images align by their box alone; point clusters and graphs, against a target
  // with points, by their points.
  const auto* sourceInfo = ebs_cast<eim_ImageInfo>(&source);
  const auto* sourceImage = ebs_cast<eim_Image>(&source);
  const bool boxOnly = sourceInfo || sourceImage;
  const auto* sourceCluster = boxOnly ? nullptr : ebs_cast<ege_Cluster2D>(&source);
  const auto* sourceGraph = boxOnly ? nullptr : ebs_cast<egp_SpatialGraph>(&source);
  const auto sourceBox = [&]() -> ets_FloatRect {
    if (sourceInfo) return sourceInfo->boundingBox;
    if (sourceImage) return frameOf(*sourceImage);
    if (sourceCluster) return sourceCluster->boundingBox();
    if (sourceGraph) return sourceGraph->boundingBox(groupBfE);
    throw incomparable();
  };

  ets_Float2DAlt alt;
  if (const auto* rect = ebs_cast<ets_FloatRect>(&target)) {
    alt = sourceBox().alt(*rect, altTypeE);
  } else if (const auto* graph = ebs_cast<egp_SpatialGraph>(&target)) {
    const egp_SpatialGraph part = selected(*graph, groupBfE);
    if (sourceCluster) {
      alt = sourceCluster->alt(part.cluster2D(), altTypeE);
    } else if (sourceGraph) {
      alt = egp_alt2D(selected(*sourceGraph, groupBfE), part, altTypeE);
    } else {
      alt = sourceBox().alt(part.boundingBox(), altTypeE);
    }
  } else if (const auto* cluster = ebs_cast<ege_Cluster2D>(&target)) {
    if (sourceCluster) {
      alt = sourceCluster->alt(*cluster, altTypeE);
    } else if (sourceGraph) {
      alt = sourceGraph->cluster2D(groupBfE).alt(*cluster, altTypeE);
    } else {
      alt = sourceBox().alt(cluster->boundingBox(), altTypeE);
    }
  } else {
    throw ert_Error("inProcess(): dstRefObjRefE references unhandled object '%s'",
                    target.className());
  }
  return ets_Float3DAlt(alt);
}

void epi_AltCnv::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  ets_Float3DAlt alt = estimatedAlt(carrier);
  if (!preAltRefE.empty()) alt = alt * preAltRefE.object<ets_Float3DAlt>();
  if (!postAltRefE.empty()) alt = postAltRefE.object<ets_Float3DAlt>() * alt;
  if (effAltIdE != epi_UNUSED) carrier.set<ets_Float3DAlt>(effAltIdE) = alt;
  const ets_Float2DAlt alt2D = alt.xy();

  ebs_ObjectPtr lastGraph;
  ebs_ObjectPtr lastInfo;
  for (int32_t i = 0; i < sourceIdsE.size(); ++i) {
    const auto sourceId = static_cast<epi_DCRID>(sourceIdsE[i]);
    const auto targetId = static_cast<epi_DCRID>(targetIdsE[i]);
    if (!carrier.contains(sourceId)) continue;
    // Held, since the target may replace it under the same id.
    const ebs_ObjectPtr source = carrier.set(sourceId).ptr();
    ebs_Object& target = carrier.set(targetId, source->classId());
    if (const auto* image = ebs_cast<eim_Image>(source.get())) {
      ebs_checkedCast<eim_Image>(target).warp(*image, alt2D, widthE, heightE);
    } else if (ebs_cast<egp_SpatialGraph>(source.get())) {
      auto& graph = ebs_checkedCast<egp_SpatialGraph>(target);
      if (&target != source.get()) graph.assignFrom(*source);
      graph.transform(alt, graph);
      lastGraph = carrier.set(targetId).ptr();
    } else if (ebs_cast<ege_Cluster2D>(source.get())) {
      auto& cluster = ebs_checkedCast<ege_Cluster2D>(target);
      if (&target != source.get()) cluster.assignFrom(*source);
      cluster.map(alt2D);
    } else if (ebs_cast<eim_ImageInfo>(source.get())) {
      auto& info = ebs_checkedCast<eim_ImageInfo>(target);
      if (&target != source.get()) info.assignFrom(*source);
      info.boundingBox.transform(alt2D);
      info.boundingPolygon.transform(alt2D);
      lastInfo = carrier.set(targetId).ptr();
    } else {
      throw ert_Error("inProcess(): object of id '%s' is '%s' and cannot be converted",
                      epi_name(sourceId), source->className());
    }
  }

  if (lastGraph && lastInfo) {
    const auto& graph = static_cast<const egp_SpatialGraph&>(*lastGraph);
    auto& info = static_cast<eim_ImageInfo&>(*lastInfo);
    info.boundingBox = graph.boundingBox();
    info.boundingPolygon = graph.convexHull();
  }
}

}  // namespace pictor
