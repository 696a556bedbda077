// A whole face chain through the public interface: one module file finds a drawn face, places
// its landmarks, reports the application's graph and makes a template; a relator module then
// finds the template of the same face in another picture more similar than that of another face.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictor/face_toolkit/epi/module_list.h"
#include "pictor/face_toolkit/evc/relator.h"
#include "pictor/face_toolkit/vbf/local_detectors.h"
#include "pictor/face_toolkit/vfr/converters.h"
#include "pictor/face_toolkit/vfr/face_finder.h"
#include "pictor/face_toolkit/vfr/gabor_creators.h"
#include "pictor/face_toolkit/vfr/graph_creator.h"
#include "pictor/face_toolkit/vfr/landmarkers.h"
#include "pictor/face_toolkit/vfr/sdk_relators.h"
#include "pictor/face_toolkit/vtk/module.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/vbf/pattern_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::TextOf;

// The eyes (0, 1), the nose (2), the mouth (3) and the cheeks (4, 5) of the drawing, in the
// 24 x 24 model window, scaled and moved.
egp_SpatialGraph ModelFace(float scale, float x, float y) {
  egp_SpatialGraph graph;
  const float points[][2] = {{7, 9}, {17, 9}, {12, 14}, {12, 18}, {6, 15}, {18, 15}};
  for (int32_t id = 0; id < 6; ++id) {
    graph.appendNode(id, {x + scale * points[id][0], y + scale * points[id][1], 0});
  }
  return graph;
}

// The module file: finder, landmarker, graph creator and converter in one list.
std::string FaceChainText() {
  vfr_VbfLandmarker landmarker;
  landmarker.detectorE = vbf_testing::EyeDetector<vbf_LocalScanDetector>();
  vfr_ToolkitGraphCreator graphCreator;
  graphCreator.outGraphE = ModelFace(1, 0, 0);
  vfr_AdvancedConverter converter;
  // Jet magnitudes of faces lie close together: the logistic function is centred among them.
  converter.fermiCenterE = 0.95f;
  converter.fermiFactorE = 100;
  auto& creator = converter.featureVectorCreatorE.create<vfr_GaborFeatureVectorCreator>();
  creator.gaborParamE.createKArr(2, 4, 1.2, 0.5, 3.1416, 2.0);
  creator.refGraphE = ModelFace(2.5f, 2, 2);
  creator.eyeDistanceE = 25;
  creator.workWidthE = 64;
  epi_ModuleList chain;
  chain.append(test_support::Parse<vfr_VdeFaceFinder>(samples::SampleFaceFinderText()));
  chain.append(landmarker);
  chain.append(graphCreator);
  chain.append(converter);
  return TextOf(chain);
}

std::string RelatorText() {
  vfr_SdkRelator relator;
  relator.relatorRefE = evc_Relator();  // compact templates compare themselves
  return TextOf(relator);
}

struct Drawn {
  float x, y, scale;
  bool marked;  // another face: dark brows and a dark nose
  unsigned noise;
};

std::vector<uint8_t> RgbOf(const Drawn& face) {
  samples::GreyImage grey(160, 120, 90);
  samples::DrawFace(grey, face.x, face.y, face.scale);
  if (face.marked) {
    const auto paint = [&](float x1, float y1, float x2, float y2, uint8_t value) {
      for (int y = int(face.y + y1 * face.scale); y < int(face.y + y2 * face.scale); ++y) {
        for (int x = int(face.x + x1 * face.scale); x < int(face.x + x2 * face.scale); ++x) {
          grey.at(x, y) = value;
        }
      }
    };
    paint(4, 5, 10, 6, 40);
    paint(14, 5, 20, 6, 40);
    paint(11, 12, 13, 16, 60);
  }
  samples::AddNoise(grey, 6, face.noise);
  std::vector<uint8_t> rgb;
  for (uint8_t pixel : grey.pixels) rgb.insert(rgb.end(), {pixel, pixel, pixel});
  return rgb;
}

// What the chain reports of the one face in a picture.
struct Found {
  int32_t nodes = 0;
  std::vector<ets_Float2DVec> positions;  // by node id
  std::vector<uint32_t> words;            // the template
};

Found FindFace(const vtk_GeneralModule& chain, const Drawn& face) {
  vtk_DCR dcr;
  dcr.putImage(RgbOf(face).data(), 160, 120, vtk_RGB_BYTE);
  chain.in(dcr);
  dcr = chain.out();
  EXPECT_TRUE(dcr.approved());
  Found found;
  found.nodes = dcr.numberOfNodes();
  for (int32_t id = 0; id < found.nodes; ++id) {
    ets_Float2DVec& position = found.positions.emplace_back();
    EXPECT_TRUE(dcr.getNodePosition(id, &position.x, &position.y, nullptr)) << id;
  }
  found.words.resize(dcr.templateSize() / 4);
  EXPECT_EQ(dcr.getTemplate(found.words.data(), dcr.templateSize()), found.words.size());
  EXPECT_FALSE(chain.out().approved());  // one face in each picture
  return found;
}

TEST(FaceChain, FindsALandmarkedFaceAndMatchesItAboveAnotherFace) {
  vtk_initLib();
  const std::string chainText = FaceChainText();
  vtk_GeneralModule chain;
  chain.read(chainText.data(), static_cast<uint32_t>(chainText.size()));
  const std::string relatorText = RelatorText();
  vtk_Relator read;
  read.read(relatorText.data(), static_cast<uint32_t>(relatorText.size()));
  // An assigned handle holds a copy of its own, which serves as well.
  vtk_Relator relator;
  relator = read;
  ASSERT_NE(relator.relator(), nullptr);
  EXPECT_NE(relator.relator(), read.relator());

  const Drawn probe{40, 30, 2, false, 1};
  const Found face = FindFace(chain, probe);
  // The landmarker put the eyes on the drawing's, and the graph creator placed the
  // application's graph, mouth included, onto them.
  ASSERT_EQ(face.nodes, 6);
  EXPECT_NEAR(face.positions[0].x, 40 + 2 * 7, 1.5);
  EXPECT_NEAR(face.positions[0].y, 30 + 2 * 9, 1.5);
  EXPECT_NEAR(face.positions[1].x, 40 + 2 * 17, 1.5);
  EXPECT_NEAR(face.positions[1].y, 30 + 2 * 9, 1.5);
  EXPECT_NEAR(face.positions[3].x, 40 + 2 * 12, 2);
  EXPECT_NEAR(face.positions[3].y, 30 + 2 * 18, 2);

  const Found same = FindFace(chain, {70, 45, 2.2f, false, 2});
  const Found other = FindFace(chain, {70, 45, 2.2f, true, 2});
  const auto sim = [&](const Found& a, const Found& b) {
    return relator.relator()->sim(a.words.data(), static_cast<int32_t>(a.words.size()),
                                  b.words.data(), static_cast<int32_t>(b.words.size()));
  };
  const float sameSim = sim(face, same);
  const float otherSim = sim(face, other);
  EXPECT_GT(sameSim, otherSim + 0.1f) << sameSim << " " << otherSim;
  EXPECT_GT(sim(face, face), sameSim);
}

}  // namespace
}  // namespace pictor
