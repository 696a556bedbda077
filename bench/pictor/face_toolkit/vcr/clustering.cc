// Clustering 1000 face vectors of 50 people with each clusterer family, against the bare relator
// calls of every pair, which any of them must make once.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/vcr/distributed_clusterer.h"
#include "pictor/face_toolkit/vcr/face_clusterer.h"
#include "pictor/face_toolkit/vfr/sow_grow_clusterers.h"

namespace {

using namespace pictor;

constexpr int kPeople = 50;
constexpr int kFacesEach = 20;
constexpr int kDimensions = 128;

// Unit vectors around one random centre per person; the logistic centre 0.5 puts strangers near
// 0 and one person's faces near 1.
ebs_ObjectArr Faces() {
  std::mt19937 random(45);
  std::normal_distribution<float> normal(0, 1);
  const auto unit = [](ets_FloatVec vec) { return vec.normalize(); };
  ebs_ObjectArr faces;
  for (int person = 0; person < kPeople; ++person) {
    ets_FloatVec centre(kDimensions);
    for (float& value : centre) value = normal(random);
    centre = unit(centre);
    for (int face = 0; face < kFacesEach; ++face) {
      evc_FloatCue cue;
      cue.fermiCenterE = 0.5f;
      cue.vecE = ets_FloatVec(kDimensions);
      for (int d = 0; d < kDimensions; ++d) cue.vecE[d] = centre[d] + 0.05f * normal(random);
      cue.vecE = unit(cue.vecE);
      faces.append(ebs_ObjectRef(cue));
    }
  }
  return faces;
}

evc_CueInfoArr Infos(const ebs_ObjectArr& faces) {
  evc_CueInfoArr infos;
  infos.size(faces.size());
  infos.convertCuePtrFrom(faces);
  return infos;
}

}  // namespace

int main() {
  pictor::ebs_initToolkit();
  const ebs_ObjectArr faces = Faces();
  const evc_Relator relator;
  const int32_t n = faces.size();

  std::vector<const evc_Cue*> cues;
  for (int32_t i = 0; i < n; ++i) cues.push_back(&faces.object<evc_Cue>(i));
  std::vector<float> similarities(n);
  const double pairs = bench::Seconds([&] {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = i + 1; j < n; ++j) similarities[j] = relator.sim(*cues[i], *cues[j]);
      bench::KeepAlive(similarities);
    }
  });

  int32_t clusters = 0;
  const double bounded = bench::Seconds([&] {
    evc_CueInfoArr infos = Infos(faces);
    clusters = vcr_Clusterer().createClusters(relator, -1, infos);
  });
  std::printf("face clusterer: %i clusters\n", clusters);
  const double distributed = bench::Seconds([&] {
    evc_CueInfoArr infos = Infos(faces);
    clusters = vcr_DistributedClusterer().createClusters(relator, -1, infos);
  });
  std::printf("distributed clusterer: %i clusters\n", clusters);
  const double sowGrow = bench::Seconds([&] {
    ebs_IntArr ids(n);
    ids.fill(-1);
    clusters = vfr_SowGrowClusterer().createClusters(faces, relator, ids);
  });
  std::printf("sow-and-grow clusterer: %i clusters\n", clusters);

  bench::PrintRatio("face clusterer, 1000 faces / their pair similarities", bounded, pairs, "<= 2");
  bench::PrintRatio("distributed clusterer / pair similarities", distributed, pairs, "<= 2");
  bench::PrintRatio("sow-and-grow clusterer / pair similarities", sowGrow, pairs, "<= 2");
}
