#include "pictor/face_toolkit/vtp/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/triangle.h"
#include "pictor/face_toolkit/vtp/sampling.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// The centre pixel of the single-triangle mesh covers (20, 20).
vtp_Mesh flatTriangle(float z) {
  vtp_Mesh mesh;
  mesh.posArrE = {{0, 0, z}, {40, 0, z}, {40, 40, z}};
  mesh.idArrE = {0, 1, 2};
  mesh.symMapE = {-1, -1, -1};
  mesh.triagArrE = {{0, 1, 2}};
  return mesh;
}

TEST(RendererTest, SurfaceIsLitByTheLight) {
  vtp_Renderer renderer;
  renderer.lightVecE = {0, 0, 1};
  eim_RGBByteImage image;
  renderer.render(flatTriangle(0), image, 50, 50);
  ASSERT_EQ(image.width(), 50);
  EXPECT_EQ(image.at(30, 10), renderer.lightColorE);       // normal (0, 0, 1): fully lit
  EXPECT_EQ(image.at(10, 30), renderer.backgroundColorE);  // outside
  EXPECT_EQ(image.at(45, 45), renderer.backgroundColorE);

  // Turned away: the fallback colour; lit from inside with render inside.
  vtp_Mesh away = flatTriangle(0);
  away.triagArrE[0] = {0, 2, 1};
  eim_ByteImage grey;
  renderer.render(away, grey, 50, 50);
  EXPECT_EQ(grey.at(30, 10), vtp_renderGrey(renderer.fallbackColorE));
  renderer.renderInsideE = true;
  renderer.render(away, grey, 50, 50);
  EXPECT_EQ(grey.at(30, 10), 255);
  EXPECT_EQ(grey.at(10, 30), 128);
}

// The light factor rounds each channel to the nearest byte, ties to even, and one below zero
// gives black rather than a wrapped byte.
TEST(RendererTest, FaceColoursRoundAndStayInTheByteRange) {
  vtp_Renderer renderer;
  renderer.lightColorE = {255, 5, 100};
  renderer.lightVecE = {0, 0, 1};
  renderer.ambientIntensityE = 0;
  const ebs_RGBByte half = renderer.faceColour({0, 0.5f, 0.5f});
  EXPECT_EQ(half.r, 128);  // 127.5
  EXPECT_EQ(half.g, 2);    // 2.5
  EXPECT_EQ(half.b, 50);
  renderer.ambientIntensityE = -1;
  renderer.lightVecE = {0, 0, -1};
  const ebs_RGBByte dark = renderer.faceColour({0, 0, 1});
  EXPECT_EQ(dark.r, 0);
  EXPECT_EQ(dark.b, 0);
}

TEST(RendererTest, NearerSurfaceHidesTheOther) {
  vtp_Mesh both = flatTriangle(5);
  const vtp_Mesh front = flatTriangle(1);
  for (const ets_Float3DVec& p : front.posArrE) both.posArrE.append(p);
  both.idArrE = {0, 1, 2, 3, 4, 5};
  both.symMapE = {-1, -1, -1, -1, -1, -1};
  both.triagArrE.append({3, 4, 5});
  vtp_Renderer renderer;
  renderer.lightVecE = {0, 0, 1};
  renderer.lightColorE = {200, 200, 200};
  renderer.fallbackColorE = {10, 10, 10};
  // The far triangle drawn last, turned away: it would paint the fallback colour if it won.
  std::swap(both.triagArrE[0], both.triagArrE[1]);
  both.triagArrE[1] = {0, 2, 1};
  eim_ByteImage image;
  renderer.render(both, image, 50, 50);
  EXPECT_EQ(image.at(30, 10), 200);
}

TEST(RendererTest, SpanEndsAreExclusive) {
  // A right triangle whose right edge runs at x = 40: pixel 39 has its centre inside, 40 none.
  eim_ByteImage image;
  vtp_Renderer renderer;
  renderer.lightVecE = {0, 0, 1};
  renderer.render(flatTriangle(0), image, 50, 50);
  EXPECT_EQ(image.at(39, 20), 255);
  EXPECT_EQ(image.at(40, 20), 128);
  EXPECT_EQ(image.at(39, 38), 255);
  EXPECT_EQ(image.at(39, 40), 128);  // the last row is 39

  vtp_Mesh degenerate = flatTriangle(0);
  degenerate.posArrE[1] = degenerate.posArrE[0];
  renderer.render(degenerate, image, 50, 50);
  EXPECT_EQ(image.at(39, 20), 128);
}

TEST(RendererTest, TextureIsPaintedAndReversedAreasRamped) {
  vtp_Renderer renderer;
  vtp_Model model = test_fixtures::TexturedSquare();
  eim_ByteImage image;
  renderer.render(model, image, 20, 20);
  const auto& texture = model.textureE.object<eim_ByteImage>();
  EXPECT_EQ(image.at(5, 2), texture.at(5, 2));
  EXPECT_EQ(image.at(2, 7), texture.at(2, 7));

  // A model whose right triangle's texture is reversed gets a ramp between textured neighbours.
  model.refArrE[1] = {0, 0, 0};
  model.refArrE[0] = {10, 0, 0};
  renderer.render(model, image, 20, 20);
  // In row 1 the reversed run has a textured neighbour on the left only, and takes its value.
  EXPECT_EQ(image.at(9, 1), image.at(1, 1));
  EXPECT_EQ(image.at(10, 1), 128);

  EXPECT_TOOLKIT_ERROR(renderer.render(model, model, 10, 10), "cannot render to vtp_Model");
  eim_FloatImage other;
  EXPECT_TOOLKIT_ERROR(renderer.render(model, other, 10, 10), "type of imageA (eim_FloatImage)");
  EXPECT_EQ(other.width(), 10);  // sized before it was refused
  EXPECT_EQ(other.height(), 10);
  EXPECT_TOOLKIT_ERROR(renderer.render(other, image, 10, 10), "cannot render object");
}

TEST(RendererTest, BackgroundFadesFromTheBorder) {
  vtp_Renderer renderer;
  renderer.backgroundSmoothingE = true;
  renderer.interpolateReversedE = false;
  vtp_Model model = test_fixtures::TexturedSquare();
  model.translate({5, 0, 0});
  eim_ByteImage image;
  renderer.renderTexture(model, image, 20, 20);
  const int32_t edge = image.at(5, 4);
  EXPECT_EQ(image.at(4, 4), std::lrint(128 + (edge - 128) * 0.99f));

  // A row that starts on the face is left alone.
  const vtp_Model atLeft = test_fixtures::TexturedSquare();
  renderer.renderTexture(atLeft, image, 20, 20);
  eim_ByteImage plain;
  renderer.backgroundSmoothingE = false;
  renderer.renderTexture(atLeft, plain, 20, 20);
  for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(image.at(x, 4), plain.at(x, 4));
}

// Far from the face the fade comes within a hair of a half; it is rounded once, from double.
TEST(RendererTest, BackgroundFadeRoundsOnce) {
  vtp_Renderer renderer;
  renderer.backgroundSmoothingE = true;
  renderer.interpolateReversedE = false;
  vtp_Model model = test_fixtures::TexturedSquare();
  model.translate({601, 0, 0});
  eim_ByteImage image;
  for (int32_t bg = 210; bg < 256; bg += 2) {
    renderer.backgroundColorE = {uint8_t(bg), uint8_t(bg), uint8_t(bg)};
    renderer.renderTexture(model, image, 612, 10);
    for (int32_t y = 0; y < 10; ++y) {
      const double edge = image.at(601, y);
      for (int32_t k = 1; k <= 601; ++k) {
        ASSERT_EQ(image.at(601 - k, y), std::lrint(bg + (edge - bg) * std::pow(0.99, k)))
            << "background " << bg << ", row " << y << ", " << k << " from the face";
      }
    }
  }
}

// Along a span the texture position starts at the first pixel's centre and moves on by the map's
// x column from pixel to pixel, so its float error runs on as the depth's does. Without a mirror
// the morph blends the texture with itself in equal halves, so it draws the same pixels.
TEST(RendererTest, TexturePositionIsSteppedAlongTheSpan) {
  for (const int32_t method : {vtp_Renderer::kPlainTexture, vtp_Renderer::kSymMorphTexture})
    for (const float scale : {30.0f, 23.7f, 41.3f, 57.9f}) {
      vtp_Model model = test_fixtures::TexturedSquare();
      for (ets_Float3DVec& p : model.posArrE) p = {p.x * scale, p.y * scale, 0};
      const int32_t side = static_cast<int32_t>(10 * scale);
      vtp_Renderer renderer;
      renderer.textureRenderMethodE = method;
      eim_ByteImage image;
      renderer.render(model, image, side, side);
      const auto& texture = model.textureE.object<eim_ByteImage>();
      ets_Triangle3D screen, source;
      screen.set(model.triagArrE[1], model.posArrE);
      source.set(model.triagArrE[1], model.refArrE);
      const ets_Float2DAlt map = screen.alt(source);
      // The lower left triangle's spans begin at column 0.
      for (int32_t y = 1; y < side; ++y) {
        ets_Float2DVec at = map * ets_Float2DVec(0.5f, y + 0.5f);
        for (int32_t x = 0; x < y - 1; ++x, at += map.mat.column(0)) {
          ASSERT_EQ(image.at(x, y), std::lrint(vtp_rgbVec(texture, at).x))
              << "method " << method << ", scale " << scale << ", " << x << ", " << y;
        }
      }
    }
}

TEST(RendererTest, FrontalMethodTakesTheMoreFrontalMirrorTexture) {
  vtp_Model model = test_fixtures::TexturedSquare();
  model.symMapE = {1, 0, 3, 2};
  model.refArrE[2] = {10, 5, 0};  // the right triangle's texture squeezed to half its height
  vtp_Renderer renderer;
  eim_ByteImage own;
  renderer.render(model, own, 20, 20);
  renderer.textureRenderMethodE = vtp_Renderer::kFrontalTexture;
  eim_ByteImage frontal;
  renderer.render(model, frontal, 20, 20);
  // The ramp rises to the right: the mirror texture of pixel (8, 2) lies on the left.
  EXPECT_GT(own.at(8, 2), 90);
  EXPECT_LT(frontal.at(8, 2), 60);
  EXPECT_EQ(frontal.at(1, 8), own.at(1, 8));  // the left triangle keeps its own
}

TEST(RendererTest, MorphBlendsWithTheMirrorTexture) {
  vtp_Renderer renderer;
  renderer.textureRenderMethodE = vtp_Renderer::kSymMorphTexture;
  vtp_Model model = test_fixtures::TexturedSquare();
  model.symMapE = {1, 0, 3, 2};
  eim_ByteImage image;
  renderer.render(model, image, 20, 20);
  // Each pixel of the left half blends with its mirror pixel, and the square is symmetric then.
  EXPECT_NEAR(image.at(3, 6), image.at(6, 6), 1);

  // A blend ratio of 0 leaves the own texture, a huge one the mirror texture, as the plain method
  // draws them.
  model.refArrE[2] = {10, 5, 0};  // an uneven texture, so that own and mirror differ
  eim_ByteImage plain, mirrored, morph;
  vtp_Renderer reference;
  reference.render(model, plain, 20, 20);
  reference.mirrorTextureE = true;
  reference.render(model, mirrored, 20, 20);
  const auto expectAbout = [](const eim_ByteImage& actual, const eim_ByteImage& expected) {
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < 10; ++x) {
        EXPECT_NEAR(actual.at(x, y), expected.at(x, y), 1) << x << ", " << y;
      }
    }
  };
  EXPECT_GT(std::abs(plain.at(8, 2) - mirrored.at(8, 2)), 20);
  renderer.blendRatioE = 0;
  renderer.render(model, morph, 20, 20);
  expectAbout(morph, plain);
  renderer.blendRatioE = 1e6f;
  renderer.render(model, morph, 20, 20);
  expectAbout(morph, mirrored);
  const vtp_Renderer read = Parse<vtp_Renderer>(TextOf(renderer));
  EXPECT_EQ(read.textureRenderMethodE, 2);
  EXPECT_NE(TextOf(renderer).find("background color =      [r = 128, g = 128, b = 128]"),
            std::string::npos);
}

}  // namespace
}  // namespace pictor
