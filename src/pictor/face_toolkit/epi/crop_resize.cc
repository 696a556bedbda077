#include "pictor/face_toolkit/epi/crop_resize.h"

#include <cmath>

#include "base/numeric.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/tone_down.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

constexpr char kInProcess[] = "void epi_CrpRszCnv::inProcess() const";

using Vec = ets_Float2DVec;

ets_FloatRect centred(Vec centre, double width, double height) {
  return ets_FloatRect(
      static_cast<float>(centre.x - width / 2), static_cast<float>(centre.y - height / 2),
      static_cast<float>(centre.x + width / 2), static_cast<float>(centre.y + height / 2));
}

// Takes points of the region into the frame of a width x height image made of it. The visible
// part is mapped with the two scale factors; the image info's points are scaled and then divided,
// which rounds differently in the last place.
struct RegionMap {
  RegionMap(const ets_FloatRect& region, int32_t width, int32_t height)
      : origin(region.vecMin),
        regionWidth(region.width()),
        regionHeight(region.height()),
        targetWidth(static_cast<float>(width)),
        targetHeight(static_cast<float>(height)),
        scaleX(width / region.width()),
        scaleY(height / region.height()) {}

  Vec operator()(Vec p) const { return Vec((p.x - origin.x) * scaleX, (p.y - origin.y) * scaleY); }
  ets_FloatRect operator()(const ets_FloatRect& rect) const {
    return ets_FloatRect((*this)(rect.vecMin), (*this)(rect.vecMax));
  }

  Vec info(Vec p) const {
    return Vec((p.x - origin.x) * targetWidth / regionWidth,
               (p.y - origin.y) * targetHeight / regionHeight);
  }
  ets_FloatRect info(const ets_FloatRect& rect) const {
    return ets_FloatRect(info(rect.vecMin), info(rect.vecMax));
  }

  Vec origin;
  float regionWidth;
  float regionHeight;
  float targetWidth;
  float targetHeight;
  float scaleX;
  float scaleY;
};

// The half is added in double: in float, 0.49999997 + 0.5 rounds to 1, and so would the corner. A
// corner beyond the 32-bit range saturates rather than taking an undefined value.
int32_t roundHalfUp(float value) {
  return base::SaturatingCast<int32_t>(std::floor(static_cast<double>(value) + 0.5));
}

}  // namespace

EBS_DEFINE_CLASS(epi_CrpRszCnv);

void epi_CrpRszCnv::describe(ebs_Schema<Self>& s) {
  s.version(203, ebs_VersionForm::kLabelledValue);
  s.field("action type =           ", &Self::actionTypeE);
  s.field("image section type =    ", &Self::imageSectionTypeE);
  s.field("group id mask =         ", &Self::groupIdMaskE);
  s.field("sub bounding box:\n", &Self::subBoundingBoxE);
  s.field("width =              ", &Self::widthE);
  s.field("height =             ", &Self::heightE);
  s.field("object size ratio =  ", &Self::objectSizeRatioE);
  s.field("in image id =        ", &Self::inImageIdE);
  s.field("in image info id =   ", &Self::inImageInfoIdE);
  s.field("in graph id =        ", &Self::inGraphIdE);
  s.field("in poi cluster id =  ", &Self::inPoiClusterIdE).since(202);
  s.field("out image id =       ", &Self::outImageIdE);
  s.field("out image info id =  ", &Self::outImageInfoIdE);
  s.field("out graph id =       ", &Self::outGraphIdE);
  s.field("out poi cluster id = ", &Self::outPoiClusterIdE).since(202);
  s.field("lock aspect ratio =  ", &Self::lockAspectRatioE).since(201).paddedLabel();
  s.field("src width =  ", &Self::srcWidthE).since(203);
  s.field("src height = ", &Self::srcHeightE).since(203);
  s.field("crop only =          ", &Self::cropOnlyE).since(202);
  s.beforeRead([](Self& self) {
    // Older data lacks the later fields; they keep the defaults.
    self.inPoiClusterIdE = self.outPoiClusterIdE = epi_UNUSED;
    self.lockAspectRatioE = true;
    self.srcWidthE = self.srcHeightE = 0;
    self.cropOnlyE = false;
  });
  epi_closingLine(s);
}

epi_CrpRszCnv::Source epi_CrpRszCnv::sourceBox(const epi_CommonDCR& carrier,
                                               const eim_Image& image) const {
  const bool fallBack = actionTypeE == epi_FALLBACK;
  const float enlargement = 1 / objectSizeRatioE;
  const float windowWidth = srcWidthE * image.width();
  const float windowHeight = srcHeightE * image.height();
  const auto window = [&](Vec centre) { return centred(centre, windowWidth, windowHeight); };
  const auto sub = [&](const ets_FloatRect& box) { return eim_subRect(box, subBoundingBoxE); };
  const auto fail = [&](const char* format, const char* name = "") {
    if (!fallBack) throw ert_Error(format, kInProcess, name);
  };

  int32_t step;
  switch (imageSectionTypeE) {
    case epi_GRAPH_BOUNDING_BOX:
      step = 0;
      break;
    case epi_POI_BOUNDING_BOX:
      step = 1;
      break;
    case epi_BOUNDING_BOX:
      step = 2;
      break;
    case epi_WHOLE_IMAGE:
      step = 3;
      break;
    default:
      throw ert_Error("%s: unhandled image section type '%s'", kInProcess,
                      epi_name(imageSectionTypeE));
  }

  if (step == 0) {
    if (!carrier.contains(inGraphIdE)) {
      fail("%s: input graph '%s' not found in data carrier", epi_name(inGraphIdE));
    } else {
      const egp_SpatialGraph& graph = carrier.spatialGraph(inGraphIdE);
      const ets_Float3DVec mean = graph.center();
      const ets_FloatRect box =
          sub(windowed() ? window(Vec(mean.x, mean.y)) : graph.boundingBox(groupIdMaskE));
      if (!box.isEmpty()) return {box, enlargement};
      fail("%s: bounding box of selected graph is zero");
    }
    step = 1;
  }
  if (step == 1) {
    if (!carrier.contains(inPoiClusterIdE)) {
      fail("%s: input poi cluster '%s' not found in data carrier", epi_name(inPoiClusterIdE));
    } else {
      const auto& cluster = ebs_checkedCast<ege_Cluster2D>(carrier.item(inPoiClusterIdE));
      const ets_FloatRect box = sub(windowed() ? window(cluster.center()) : cluster.boundingBox());
      if (!box.isEmpty()) return {box, enlargement};
      fail("%s: bounding box of selected poi is zero");
    }
    step = 2;
  }
  if (step == 2) {
    const ets_FloatRect& info = carrier.imageInfo(inImageInfoIdE).boundingBox;
    if (!info.isEmpty()) return {sub(windowed() ? window(info.center()) : info), enlargement};
    fail("%s: bounding box of image info is zero");
  }

  const int32_t w = image.width();
  const int32_t h = image.height();
  if (windowed())
    return {sub(window(Vec(static_cast<float>(w / 2), static_cast<float>(h / 2)))), 1};
  // The whole image in integer arithmetic.
  return {ets_FloatRect(eim_subRect(image.rect(), subBoundingBoxE)), 1};
}

ets_FloatRect epi_CrpRszCnv::regionOf(const Source& source) const {
  ets_FloatRect region;
  if (cropOnlyE) {
    const Vec centre = source.box.center();
    // A centre beyond the 32-bit range saturates, and the far corner is added in 64 bits.
    const auto x0 = base::SaturatingCast<int32_t>(static_cast<double>(centre.x) - widthE * 0.5);
    const auto y0 = base::SaturatingCast<int32_t>(static_cast<double>(centre.y) - heightE * 0.5);
    region = ets_FloatRect(static_cast<float>(x0), static_cast<float>(y0),
                           static_cast<float>(int64_t{x0} + widthE),
                           static_cast<float>(int64_t{y0} + heightE));
  } else {
    region = source.box.scaled(source.enlargement);
  }
  if (heightE <= 0)
    throw ert_Error("%s: heightE = %i is smaller or equal zero", kInProcess, heightE);
  if (widthE <= 0) throw ert_Error("%s: widthE = %i is smaller or equal zero", kInProcess, widthE);

  if (!(region.height() > 0)) {
    ert_printMessage("epi_CrpRszCnv::inProcess(): height of region of interest is zero");
    region = centred(region.center(), 10, 10);
  }
  if (!(region.width() > 0)) {
    ert_printMessage("epi_CrpRszCnv::inProcess(): width of region of interest is zero");
    region = centred(region.center(), 10, 10);
  }

  if (lockAspectRatioE) {
    const double a = static_cast<double>(widthE) * region.height();
    const double b = static_cast<double>(heightE) * region.width();
    if (a > b) {
      region = centred(region.center(), a / heightE, region.height());
    } else if (a < b) {
      region = centred(region.center(), region.width(), b / widthE);
    }
  }
  return region;
}

void epi_CrpRszCnv::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (!carrier.contains(inImageIdE)) {
    throw ert_Error("%s: input image '%s' not found in data carrier", kInProcess,
                    epi_name(inImageIdE));
  }
  if (!carrier.contains(inImageInfoIdE)) {
    throw ert_Error("%s: input image info '%s' not found in data carrier", kInProcess,
                    epi_name(inImageInfoIdE));
  }
  if (subBoundingBoxE.isEmpty()) throw ert_Error("%s: sub bounding box is zero", kInProcess);

  // The inputs stay held while the outputs, which may take their ids, replace them. Every output
  // is a new object put in place of the old one: rescaling into the object already under the
  // output id would, when the two image ids are one (the default), overwrite the input while
  // it is read, and with it the caller's picture that the carrier shares.
  const ebs_ObjectPtr image = carrier.set(inImageIdE).ptr();
  const ebs_ObjectPtr info = carrier.set(inImageInfoIdE).ptr();
  const eim_Image& input = carrier.image(inImageIdE);
  ets_FloatRect region = regionOf(sourceBox(carrier, input));

  const ets_IntRect section(roundHalfUp(region.x1()), roundHalfUp(region.y1()),
                            roundHalfUp(region.x2()), roundHalfUp(region.y2()));
  auto patch = ert_make<eim_ByteImage>();
  region = ets_FloatRect(patch->rescale(input, section, widthE, heightE));
  carrier.set(outImageIdE).share(patch);

  const RegionMap toPatch(region, widthE, heightE);
  const ets_FloatRect inside =
      ets_FloatRect(0, 0, static_cast<float>(input.width()), static_cast<float>(input.height()))
          .intersection(region);
  if (inside.area() > 0) {
    const ets_FloatRect visible = toPatch(inside);
    if (visible.x1() > 0 || visible.y1() > 0 || visible.x2() < widthE || visible.y2() < heightE) {
      eim_ToneDownBckSpp().suppress(*patch, ets_IntPolygon(visible));
    }
  }

  carrier.set<ets_FloatRectObj>(epi_MAIN_ROI).rect = region;

  if (outImageInfoIdE != epi_UNUSED) {
    auto mapped = ert_make<eim_ImageInfo>(ebs_checkedCast<eim_ImageInfo>(*info));
    mapped->boundingBox = toPatch.info(mapped->boundingBox);
    for (Vec& point : mapped->boundingPolygon) point = toPatch.info(point);
    carrier.set(outImageInfoIdE).share(mapped);
  }

  if (outGraphIdE != epi_UNUSED && inGraphIdE != epi_UNUSED && carrier.contains(inGraphIdE)) {
    const ebs_Object& graph = carrier.item(inGraphIdE);
    if (graph.classId() != egp_SpatialGraph::staticClassId()) {
      throw ert_Error("%s: input graph '%s' of type '%s' is not a spatial graph", kInProcess,
                      epi_name(inGraphIdE), graph.className());
    }
    auto mapped = ert_make<egp_SpatialGraph>();
    mapped->mapRectToSize(ebs_checkedCast<egp_SpatialGraph>(graph), ets_IntRect(region), widthE,
                          heightE);
    carrier.set(outGraphIdE).share(mapped);
  }

  if (outPoiClusterIdE != epi_UNUSED && inPoiClusterIdE != epi_UNUSED &&
      carrier.contains(inPoiClusterIdE)) {
    auto mapped = ert_make<ege_Cluster2D>();
    mapped->rescale(ebs_checkedCast<ege_Object2D>(carrier.item(inPoiClusterIdE)), region,
                    static_cast<float>(widthE), static_cast<float>(heightE));
    carrier.set(outPoiClusterIdE).share(mapped);
  }
}

}  // namespace pictor
