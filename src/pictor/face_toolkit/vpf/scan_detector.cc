#include "pictor/face_toolkit/vpf/scan_detector.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vpf/feature.h"

namespace pictor {
namespace {

constexpr float kLowest = -3.4028235e38f;

}  // namespace

EBS_DEFINE_CLASS(vpf_Scanner);

void vpf_Scanner::describe(ebs_Schema<Self>& s) { describeFields(s, 100); }

EBS_DEFINE_CLASS(vpf_ScanDetector);

void vpf_ScanDetector::describe(ebs_Schema<Self>& s) {
  describeFields(s, 100, "bit feature =   ");
  s.field("patch feature = ", &Self::patchFeatureE);
  s.afterRead([](Self& self) { self.invalidateSearch(false, -1, -1); });
  s.afterAssign([](Self& self, const Self& source) {
    self.invalidateSearch(true, source.minScaleE, source.maxScaleE);
  });
  // A bit-image scan detector's model, without patch verification; the window sizes are taken
  // as they resolve now.
  s.assignFrom<vbf_ScanDetector>([](Self& self, const vbf_ScanDetector& source) {
    self.patchWidthE = source.patchWidth();
    self.patchHeightE = source.patchHeight();
    self.minDefScaleE = source.minDefScaleE;
    self.maxDefScaleE = source.maxDefScaleE;
    self.scaleStepE = source.scaleStepE;
    self.overlapThrE = source.overlapThrE;
    self.borderWidthE = source.borderWidthE;
    self.borderHeightE = source.borderHeightE;
    self.bitParamE = source.bitParamE;
    self.featureE = source.featureE;
    self.refGraphE = source.refGraphE;
    self.refId1E = source.refId1E;
    self.refId2E = source.refId2E;
    self.preScanStrideE = source.preScanStrideE;
    self.preScanLevelE = source.preScanLevelE;
    self.preFilterE = source.preFilterE;
    self.patchFeatureE.release();
    self.invalidateSearch(false, -1, -1);
  });
}

int32_t vpf_ScanDetector::process(const eim_ByteImage&, const ets_IntRect&, vde_DetInfoArr&) const {
  throw ert_Error("%s:\nFunction is not implemented in %s",
                  "int32 vpf_ScanDetector::process( const eim_ByteImage& imageA, const "
                  "ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const",
                  className());
}

// The windows that passed the bit features, again by the patch classifier on the scaled grey
// image; a search that finds nothing reports the best value of the last step as it stands.
bool vpf_ScanDetector::finishScale(Search& search, bool fullSearch) const {
  if (!fullSearch) return vbf_ScanSearch::finishScale(search, false);
  const auto* patch = patchFeatureE.as<vpf_Feature>();
  // The model names the patch classifier by reference: an object of another class would be
  // called as a feature through a wrong pointer.
  if (!patchFeatureE.empty() && !patch) {
    throw ert_Error("%s:\nthe patch feature is a %s, not a vpf_Feature",
                    signature("void %s::init() const").c_str(), patchFeatureE->className());
  }
  const vbf_BitScanner& scan = scanner();
  if (patch && !candidatesE.empty()) {
    if (patch->patchWidth() > searchPatchWidth() || patch->patchHeight() > searchPatchHeight()) {
      throw ert_Error("%s:\nthe patch feature of %i x %i exceeds the window of %i x %i",
                      signature("void %s::init() const").c_str(), patch->patchWidth(),
                      patch->patchHeight(), searchPatchWidth(), searchPatchHeight());
    }
    const eim_ByteImage& grey = scan.workImage();
    search.bestAct = kLowest;
    int32_t kept = 0;
    for (int32_t i = 0; i < candidatesE.size(); ++i) {
      const int32_t index = candidatesE[i];
      const auto c =
          static_cast<float>(ets_halfTanh(patch->activity(grey.data() + index, grey.width())));
      if (c > 0) {
        candidatesE[kept] = index;
        candidateActsE[kept++] = (c + candidateActsE[i]) * 0.5f;
      }
      if (c > search.bestAct) {
        search.bestAct = c;
        search.bestIndex = index;
      }
    }
    candidatesE.size(kept, true);
    candidateActsE.size(kept, true);
  }
  if (!candidatesE.empty()) return true;
  if (search.bestAct > search.best) {
    search.best = search.bestAct;
    search.fallback = scan.uls(search.bestIndex);
  }
  return false;
}

}  // namespace pictor
