#include "pictor/face_toolkit/vtp/model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <fstream>

#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtp/renderer.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using test_fixtures::Bowl;

// For looking at a rendering when a test fails: a binary grey PGM named after `stem` and this
// process, removed at the end of the test that writes it unless that test failed.
class PgmForFailures {
 public:
  PgmForFailures(const eim_ByteImage& image, const std::string& stem)
      : path_(::testing::TempDir() + stem + "." + std::to_string(getpid()) + ".pgm") {
    std::ofstream out(path_, std::ios::binary);
    out << "P5\n" << image.width() << " " << image.height() << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.data()), image.size());
  }
  ~PgmForFailures() {
    if (!::testing::Test::HasFailure()) std::remove(path_.c_str());
  }
  PgmForFailures(const PgmForFailures&) = delete;
  PgmForFailures& operator=(const PgmForFailures&) = delete;

 private:
  std::string path_;
};

TEST(ModelTest, CreateCropsAndScalesIntoTexturePixels) {
  vtp_Mesh mesh = Bowl({60, 50}, 2, 10);  // x 40 .. 80, y 30 .. 70
  eim_ByteImage photo(100, 60);
  photo.fill(7);
  vtp_Model model;
  model.create(mesh, photo, true, 1);
  const auto& texture = model.textureE.object<eim_ByteImage>();
  EXPECT_EQ(texture.width(), 40);
  EXPECT_EQ(texture.height(), 30);  // cut at the photo's bottom
  EXPECT_EQ(model.posArrE[0], ets_Float3DVec(0, 0, mesh.posArrE[0].z));
  EXPECT_EQ(model.refArrE.size(), model.vertexCount());

  model.create(mesh, photo, false, 2);
  EXPECT_EQ(model.textureE.object<eim_ByteImage>().width(), 50);
  EXPECT_EQ(model.posArrE[0], mesh.posArrE[0] * 0.5f);
  EXPECT_EQ(model.texturePrincipalAltE.mat, ets_Float3DMat::scaling(0.5f));
  EXPECT_TOOLKIT_ERROR(model.create(mesh, photo, false, 0), "downscaleA < 1");

  // A mesh beside the photo, or none, gets an empty texture.
  mesh.translate({500, 0, 0});
  model.create(mesh, photo, true, 1);
  EXPECT_EQ(model.textureE.object<eim_ByteImage>().width(), 0);
  model.create(vtp_Mesh(), photo, true, 1);
  EXPECT_EQ(model.textureE.object<eim_ByteImage>().width(), 0);
}

TEST(ModelTest, EditsKeepOneTextureCoordinatePerVertex) {
  vtp_Model model = test_fixtures::TexturedSquare();
  model.splitTriangle(0, {8, 3, 0}, 7);
  EXPECT_EQ(model.refArrE.size(), 5);
  EXPECT_EQ(model.refArrE[4], ets_Float3DVec(8, 3, 0));
  ASSERT_TRUE(model.removeVertex(0));
  EXPECT_EQ(model.refArrE.size(), 4);
  EXPECT_EQ(model.refArrE[0], ets_Float3DVec(8, 3, 0));

  // A plain mesh replaces the mesh part only.
  vtp_Mesh mesh;
  mesh.posArrE = {{1, 2, 3}};
  mesh.idArrE = {0};
  mesh.symMapE = {-1};
  model.assignFrom(mesh);
  EXPECT_EQ(model.vertexCount(), 1);
  EXPECT_EQ(model.refArrE.size(), 4);
  EXPECT_EQ(Parse<vtp_Model>(BinaryOf(model)).refArrE[0], ets_Float3DVec(8, 3, 0));
}

TEST(ModelTest, UniformTextureHasOnlyAmbientLight) {
  const vtp_Mesh mesh = Bowl({50, 50}, 4, 10);
  eim_RGBByteImage photo;
  photo.size(100, 100);
  photo.fill({90, 90, 90});
  vtp_Model model;
  model.create(mesh, photo, false, 1);
  const ets_FloatVec light = model.light(false);
  ASSERT_EQ(light.size(), 4);
  EXPECT_NEAR(light[0], 0, 1e-2);
  EXPECT_NEAR(light[1], 0, 1e-2);
  EXPECT_NEAR(light[2], 0, 1e-2);
  EXPECT_NEAR(light[3], 90, 1e-2);
}

TEST(ModelTest, LightOfARenderedMeshIsRecovered) {
  const vtp_Mesh mesh = Bowl({64, 64}, 6, 9);
  vtp_Renderer renderer;
  renderer.lightColorE = {200, 200, 200};
  renderer.lightVecE = {0.3f, -0.2f, 1};
  renderer.ambientIntensityE = 0;
  eim_ByteImage rendering;
  renderer.render(mesh, rendering, 128, 128);
  const PgmForFailures kept(rendering, "lit_bowl");

  vtp_Model model;
  model.create(mesh, rendering, false, 1);
  const ets_FloatVec light = model.light(false);
  ets_Float3DVec expected = renderer.lightVecE;
  expected.normalize();
  expected *= 200;
  // The rendering rounds each face's grey to a byte.
  EXPECT_NEAR(light[0], expected.x, 1.5);
  EXPECT_NEAR(light[1], expected.y, 1.5);
  EXPECT_NEAR(light[2], expected.z, 1.5);
  EXPECT_NEAR(light[3], 0, 1.5);

  // Relative to a mesh turned by a quarter turn about z, the direction turns back.
  ets_Float3DMat turn(0, -2, 0, 2, 0, 0, 0, 0, 2);  // scaled by 2, which is removed
  model.principalAltE.mat = turn;
  const ets_FloatVec relative = model.light(true);
  EXPECT_NEAR(relative[0], expected.y, 1.5);
  EXPECT_NEAR(relative[1], -expected.x, 1.5);
  EXPECT_NEAR(relative[3], light[3], 1e-3);
}

// The relative light undoes the principal matrix divided by the cube root of its determinant.
TEST(ModelTest, RelativeLightUndoesThePoseWithoutItsScale) {
  const vtp_Mesh mesh = Bowl({64, 64}, 6, 9);
  vtp_Renderer renderer;
  renderer.lightColorE = {200, 200, 200};
  renderer.lightVecE = {0.3f, -0.2f, 1};
  eim_ByteImage rendering;
  renderer.render(mesh, rendering, 128, 128);
  vtp_Model model;
  model.create(mesh, rendering, false, 1);
  const ets_FloatVec light = model.light(false);

  const ets_Float3DMat pose = 1.1f * vde_poseMat({0.03f, -0.2f, 0.1f}, vde_CONVENTION_1);
  model.principalAltE.mat = pose;
  const double root = std::cbrt(std::abs(double{pose.det()}));
  ets_Float3DMat turn = pose;
  for (auto& row : turn.m) {
    for (float& value : row) value = static_cast<float>(value / root);
  }
  const ets_Float3DVec expected = turn.inverse() * ets_Float3DVec(light[0], light[1], light[2]);
  const ets_FloatVec relative = model.light(true);
  EXPECT_EQ(relative[0], expected.x);
  EXPECT_EQ(relative[1], expected.y);
  EXPECT_EQ(relative[2], expected.z);
}

TEST(ModelTest, LightNeedsAByteTextureAndFrontFaces) {
  vtp_Model model;
  EXPECT_TOOLKIT_ERROR(model.light(false), "missing texture");
  model.textureE.create<eim_FloatImage>();
  EXPECT_TOOLKIT_ERROR(model.light(false), "invalid texture");

  vtp_Model away = test_fixtures::TexturedSquare();
  for (ets_Int3DVec& t : away.triagArrE) std::swap(t.y, t.z);
  const ets_FloatVec light = away.light(false);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(light[i], 0);
}

}  // namespace
}  // namespace pictor
