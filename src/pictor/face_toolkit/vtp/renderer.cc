#include "pictor/face_toolkit/vtp/renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/triangle.h"
#include "pictor/face_toolkit/vtp/raster.h"
#include "pictor/face_toolkit/vtp/sampling.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_Renderer);

void vtp_Renderer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("background color =      ", &Self::backgroundColorE);
  s.field("fallback color =        ", &Self::fallbackColorE);
  s.field("light color =           ", &Self::lightColorE);
  s.field("light vec =             ", &Self::lightVecE);
  s.field("ambient intensity =     ", &Self::ambientIntensityE);
  s.field("show texture =          ", &Self::showTextureE);
  s.field("render inside =         ", &Self::renderInsideE);
  s.field("render reversed =       ", &Self::renderReversedE);
  s.field("interpolate reversed =  ", &Self::interpolateReversedE);
  s.field("texture render method = ", &Self::textureRenderMethodE);
  s.field("background smoothing =  ", &Self::backgroundSmoothingE);
  s.field("blend ratio =           ", &Self::blendRatioE);
  s.field("mirror texture =        ", &Self::mirrorTextureE);
}

namespace {

constexpr const char* kSurfaceSignature =
    "void vtp_Renderer::renderSurface( const vtp_Mesh& meshA, eim_Image& imageA, int32 widthA, "
    "int32 heightA ) const";
constexpr const char* kTextureSignature =
    "void vtp_Renderer::renderTexture( const vtp_Model& modelA, eim_Image& imageA, int32 widthA, "
    "int32 heightA ) const";
constexpr const char* kMorphSignature =
    "void vtp_Renderer::renderSymMorphTexture( const vtp_Model& modelA, eim_Image& imageA, int32 "
    "widthA, int32 heightA ) const";

// What the mask says of a pixel.
enum Coverage : uint8_t {
  kUncovered = 0,  // background, or a face turned away
  kTextured = 1,
  kReversed = 2,  // a flat face where the texture was reversed
};

constexpr double kFadePerPixel = 0.99;

// Nearest, ties to even. A negative ambient intensity can make a light factor negative, and a
// sample or morph can reach past 255: both are held to the byte's range rather than wrapped.
uint8_t toByte(float value) {
  return static_cast<uint8_t>(std::clamp<long>(std::lrint(value), 0, 255));
}
// The background fade is worked out in double and rounded once from there.
uint8_t toByte(double value) {
  return static_cast<uint8_t>(std::clamp<long>(std::lrint(value), 0, 255));
}

ebs_RGBByte toColour(const ets_Float3DVec& rgb) {
  return {toByte(rgb.x), toByte(rgb.y), toByte(rgb.z)};
}

// Grey and colour pixels alike: channels and conversion from a colour.
int32_t channelCount(const uint8_t&) { return 1; }
int32_t channelCount(const ebs_RGBByte&) { return 3; }
uint8_t& channel(uint8_t& pixel, int32_t) { return pixel; }
uint8_t& channel(ebs_RGBByte& pixel, int32_t c) {
  return c == 0 ? pixel.r : c == 1 ? pixel.g : pixel.b;
}
template <class Pixel>
Pixel fromColour(const ebs_RGBByte& colour);
template <>
uint8_t fromColour<uint8_t>(const ebs_RGBByte& colour) {
  return vtp_renderGrey(colour);
}
template <>
ebs_RGBByte fromColour<ebs_RGBByte>(const ebs_RGBByte& colour) {
  return colour;
}

ets_Float3DVec faceNormal(const ets_Float3DVec (&p)[3]) {
  ets_Float3DVec n = vtp_normal(p[0], p[1], p[2]);
  return n.normalize();
}

ets_Triangle3D triangleOf(const ets_Float3DVecArr& points, const ets_Int3DVec& t) {
  ets_Triangle3D triangle;
  return triangle.set(t, points);
}

float textureNormalZ(const ets_Float3DVecArr& refArr, const ets_Int3DVec& t) {
  return triangleOf(refArr, t).normal().z;
}

// A plane over the screen triangle that takes the three corner values.
struct Plane {
  float a = 0;
  float b = 0;
  float c = 0;

  Plane(const ets_Float3DVec (&s)[3], const float (&values)[3]) {
    const ets_Float3DMat corners =
        ets_Float3DMat::fromRows({s[0].x, s[0].y, 1}, {s[1].x, s[1].y, 1}, {s[2].x, s[2].y, 1});
    const ets_Float3DVec coefficients =
        corners.inverse() * ets_Float3DVec(values[0], values[1], values[2]);
    a = coefficients.x;
    b = coefficients.y;
    c = coefficients.z;
  }
  float at(const ets_Float2DVec& p) const { return a * p.x + b * p.y + c; }
};

// What a span does not need to carry from pixel to pixel.
struct NoSpanState {
  template <class... Arguments>
  void operator()(Arguments&&...) const {}
};

// One drawing: the image, its depth buffer and its coverage mask.
template <class Pixel>
class Canvas {
 public:
  Canvas(const vtp_Renderer& renderer, eim_TmplImage<Pixel>& image, int32_t width, int32_t height)
      : rendererE(renderer),
        imageE(image),
        widthE(width),
        heightE(height),
        depthE(static_cast<size_t>(ert_sizeProduct(width, height)), FLT_MAX),
        maskE(depthE.size(), kUncovered),
        backgroundE(fromColour<Pixel>(renderer.backgroundColorE)) {
    imageE.size(width, height);
    imageE.fill(backgroundE);
  }

  // Calls shade(x, yc, pixel, mask) for each pixel of the screen triangle that lies in front of
  // what is drawn there. Values that follow the span are set by start(first, yc) at its first
  // pixel and moved on by advance() after each pixel, hidden or not, as the depth is.
  template <class Shade, class Start = NoSpanState, class Advance = NoSpanState>
  void fill(const ets_Float3DVec (&s)[3], const ets_Float3DVec& normal, Shade shade,
            Start start = {}, Advance advance = {}) {
    const float perDepth = normal.z == 0 ? 0.0f : 1 / -normal.z;
    const float depthStep = normal.x * perDepth;
    vtp_scanTriangle(
        s[0].xy(), s[1].xy(), s[2].xy(), widthE, heightE,
        [&](int32_t row, float yc, int32_t first, int32_t end) {
          float depth =
              s[0].z + ((yc - s[0].y) * normal.y + (first + 0.5f - s[0].x) * normal.x) * perDepth;
          Pixel* pixels = imageE.row(row);
          uint8_t* mask = &maskE[static_cast<size_t>(row) * widthE];
          float* depths = &depthE[static_cast<size_t>(row) * widthE];
          start(first, yc);
          for (int32_t x = first; x < end; ++x, depth += depthStep, advance()) {
            if (!(depth < depths[x])) continue;
            depths[x] = depth;
            shade(x, yc, pixels[x], mask[x]);
          }
        });
  }

  void fillReversedRuns() {
    for (int32_t row = 0; row < heightE; ++row) {
      Pixel* pixels = imageE.row(row);
      const uint8_t* mask = &maskE[static_cast<size_t>(row) * widthE];
      for (int32_t i = 0; i < widthE;) {
        if (mask[i] != kReversed) {
          ++i;
          continue;
        }
        int32_t e = i;
        while (e < widthE && mask[e] == kReversed) ++e;
        rampRun(pixels, mask, i, e);
        i = e;
      }
    }
  }

  void fadeBackground() {
    for (int32_t row = 0; row < heightE; ++row) {
      Pixel* pixels = imageE.row(row);
      const uint8_t* mask = &maskE[static_cast<size_t>(row) * widthE];
      if (mask[0] != kUncovered) continue;
      int32_t first = 0;
      while (first < widthE && mask[first] == kUncovered) ++first;
      if (first == widthE) continue;
      int32_t after = first;
      while (after < widthE && mask[after] != kUncovered) ++after;
      const Pixel leftEdge = pixels[first];
      const Pixel rightEdge = pixels[after - 1];
      for (int32_t k = 1; k <= first; ++k) {
        pixels[first - k] = faded(leftEdge, std::pow(kFadePerPixel, k));
      }
      for (int32_t k = 1; k <= widthE - after; ++k) {
        pixels[after - 1 + k] = faded(rightEdge, std::pow(kFadePerPixel, k));
      }
    }
  }

  const vtp_Renderer& renderer() const { return rendererE; }

 private:
  // Refills the run [i, e) of reversed pixels by a ramp between textured neighbours.
  void rampRun(Pixel* pixels, const uint8_t* mask, int32_t i, int32_t e) {
    Pixel left = backgroundE;
    Pixel right = backgroundE;
    const bool hasLeft = i >= 1;
    const bool hasRight = e < widthE;
    if (hasLeft && hasRight) {
      const bool leftTextured = mask[i - 1] == kTextured;
      const bool rightTextured = mask[e] == kTextured;
      if (leftTextured) left = pixels[i - 1];
      if (rightTextured) right = pixels[e];
      if (leftTextured && !rightTextured) right = left;
      if (rightTextured && !leftTextured) left = right;
    } else if (hasLeft) {
      left = right = pixels[i - 1];
    } else if (hasRight) {
      left = right = pixels[e];
    }
    const float perPixel = static_cast<float>(1.0 / (e - i));
    for (int32_t c = 0; c < channelCount(left); ++c) {
      const float from = channel(left, c);
      const float step = (channel(right, c) - from) * perPixel;
      for (int32_t k = 0; k < e - i; ++k)
        channel(pixels[i + k], c) = toByte(from + step * (k + 0.5f));
    }
  }

  Pixel faded(Pixel edge, double fade) const {
    Pixel background = backgroundE;
    for (int32_t c = 0; c < channelCount(edge); ++c) {
      const double bg = channel(background, c);
      channel(edge, c) = toByte(bg + (channel(edge, c) - bg) * fade);
    }
    return edge;
  }

  const vtp_Renderer& rendererE;
  eim_TmplImage<Pixel>& imageE;
  int32_t widthE;
  int32_t heightE;
  std::vector<float> depthE;
  std::vector<uint8_t> maskE;
  Pixel backgroundE;
};

template <class Pixel>
void finish(Canvas<Pixel>& canvas) {
  if (canvas.renderer().interpolateReversedE) canvas.fillReversedRuns();
  if (canvas.renderer().backgroundSmoothingE) canvas.fadeBackground();
}

// The screen corners of triangle t.
void screenCorners(const vtp_Mesh& mesh, const ets_Int3DVec& t, ets_Float3DVec (&s)[3]) {
  for (int32_t k = 0; k < 3; ++k) s[k] = mesh.posArrE[t[k]];
}

template <class Pixel>
void drawSurface(Canvas<Pixel>& canvas, const vtp_Mesh& mesh) {
  const vtp_Renderer& renderer = canvas.renderer();
  for (const ets_Int3DVec& t : mesh.triagArrE) {
    ets_Float3DVec s[3];
    screenCorners(mesh, t, s);
    const ets_Float3DVec normal = faceNormal(s);
    ets_Float3DVec lit = normal;
    if (renderer.renderInsideE && lit.z < 0) lit = -lit;
    const Pixel colour =
        fromColour<Pixel>(lit.z <= 0 ? renderer.fallbackColorE : renderer.faceColour(lit));
    canvas.fill(s, normal, [&](int32_t, float, Pixel& pixel, uint8_t&) { pixel = colour; });
  }
}

// A textured face that is drawn in its face colour: reversed where it faces the viewer, so that
// the row pass can refill it, and uncovered where it is turned away.
template <class Pixel>
void fillFlat(Canvas<Pixel>& canvas, const ets_Float3DVec (&s)[3], const ets_Float3DVec& normal) {
  const Pixel colour = fromColour<Pixel>(canvas.renderer().faceColour(normal));
  const uint8_t coverage = normal.z >= 0 ? kReversed : kUncovered;
  canvas.fill(s, normal, [&](int32_t, float, Pixel& pixel, uint8_t& mask) {
    pixel = colour;
    mask = coverage;
  });
}

// The texture of a pixel, as the plain texture modes write it.
template <class Pixel>
Pixel textureAt(const eim_Image& texture, const ets_Float2DVec& at);
template <>
uint8_t textureAt<uint8_t>(const eim_Image& texture, const ets_Float2DVec& at) {
  return vtp_renderGrey(toColour(vtp_rgbVec(texture, at)));
}
template <>
ebs_RGBByte textureAt<ebs_RGBByte>(const eim_Image& texture, const ets_Float2DVec& at) {
  return toColour(vtp_rgbVec(texture, at));
}

template <class Pixel>
void drawTexture(Canvas<Pixel>& canvas, const vtp_Model& model) {
  const vtp_Renderer& renderer = canvas.renderer();
  const eim_Image& texture = model.textureE.object<eim_Image>();
  for (int32_t i = 0; i < model.triangleCount(); ++i) {
    const ets_Int3DVec& t = model.triagArrE[i];
    ets_Float3DVec s[3];
    screenCorners(model, t, s);
    const ets_Float3DVec normal = faceNormal(s);
    ets_Int3DVec source = t;
    float textureZ = textureNormalZ(model.refArrE, t);
    ets_Int3DVec mirror;
    const bool hasMirror = model.symTriangle(i, mirror);
    if (renderer.textureRenderMethodE == vtp_Renderer::kFrontalTexture) {
      const float mirrorZ = hasMirror ? -textureNormalZ(model.refArrE, mirror) : 0;
      if (hasMirror && textureZ < mirrorZ) {
        source = mirror;
        textureZ = mirrorZ;
      }
    } else if (renderer.mirrorTextureE && hasMirror) {
      source = mirror;
      textureZ = -textureNormalZ(model.refArrE, mirror);
    }
    const ets_Float2DAlt toTexture =
        triangleOf(model.posArrE, t).alt(triangleOf(model.refArrE, source));
    const bool flat =
        (textureZ < 0 && !renderer.renderReversedE) || (normal.z < 0 && !renderer.renderInsideE);
    if (flat) {
      fillFlat(canvas, s, normal);
      continue;
    }
    const ets_Float2DVec perPixel = toTexture.mat.column(0);
    ets_Float2DVec at;
    canvas.fill(
        s, normal,
        [&](int32_t, float, Pixel& pixel, uint8_t& mask) {
          pixel = textureAt<Pixel>(texture, at);
          mask = kTextured;
        },
        [&](int32_t first, float yc) { at = toTexture * ets_Float2DVec(first + 0.5f, yc); },
        [&] { at += perPixel; });
  }
}

// How frontal each vertex's texture was: the mean doubled texture area of its triangles.
std::vector<float> frontalWeights(const vtp_Model& model) {
  std::vector<float> sums(model.vertexCount(), 0.0f);
  std::vector<int32_t> counts(model.vertexCount(), 0);
  for (const ets_Int3DVec& t : model.triagArrE) {
    const float z = textureNormalZ(model.refArrE, t);
    for (int32_t k = 0; k < 3; ++k) {
      sums[t[k]] += z;
      ++counts[t[k]];
    }
  }
  for (int32_t v = 0; v < model.vertexCount(); ++v) sums[v] /= std::max(counts[v], 1);
  return sums;
}

// The blend of own and mirror texture at a pixel, as the morph writes it.
template <class Pixel>
Pixel morphAt(const eim_Image& texture, const ets_Float2DVec& own, const ets_Float2DVec& mirror,
              float ownWeight, float mirrorWeight);
template <>
uint8_t morphAt<uint8_t>(const eim_Image& texture, const ets_Float2DVec& own,
                         const ets_Float2DVec& mirror, float ownWeight, float mirrorWeight) {
  return toByte(mirrorWeight * vtp_floatPixel(texture, mirror) +
                ownWeight * vtp_floatPixel(texture, own));
}
template <>
ebs_RGBByte morphAt<ebs_RGBByte>(const eim_Image& texture, const ets_Float2DVec& own,
                                 const ets_Float2DVec& mirror, float ownWeight,
                                 float mirrorWeight) {
  return toColour(vtp_rgbVec(texture, own) * ownWeight +
                  vtp_rgbVec(texture, mirror) * mirrorWeight);
}

template <class Pixel>
void drawSymMorph(Canvas<Pixel>& canvas, const vtp_Model& model) {
  const vtp_Renderer& renderer = canvas.renderer();
  const eim_Image& texture = model.textureE.object<eim_Image>();
  const std::vector<float> weights = frontalWeights(model);
  for (int32_t i = 0; i < model.triangleCount(); ++i) {
    const ets_Int3DVec& t = model.triagArrE[i];
    ets_Float3DVec s[3];
    screenCorners(model, t, s);
    const ets_Float3DVec normal = faceNormal(s);
    ets_Int3DVec mirror = t;
    const bool hasMirror = model.symTriangle(i, mirror);
    ets_Int3DVec own = t;
    const float ownCorners[3] = {weights[t.x], weights[t.y], weights[t.z]};
    const float mirrorCorners[3] = {weights[mirror.x], weights[mirror.y], weights[mirror.z]};
    Plane ownPlane(s, ownCorners);
    Plane mirrorPlane(s, mirrorCorners);
    if (renderer.mirrorTextureE && hasMirror) {
      std::swap(own, mirror);
      std::swap(ownPlane, mirrorPlane);
    }
    const float ownZ = textureNormalZ(model.refArrE, own);
    const float mirrorZ = -textureNormalZ(model.refArrE, mirror);
    const bool flat = (ownZ < 0 && mirrorZ < 0 && !renderer.renderReversedE) ||
                      (normal.z < 0 && !renderer.renderInsideE);
    if (flat) {
      fillFlat(canvas, s, normal);
      continue;
    }
    const ets_Triangle3D screen = triangleOf(model.posArrE, t);
    const ets_Float2DAlt toOwn = screen.alt(triangleOf(model.refArrE, own));
    const ets_Float2DAlt toMirror = screen.alt(triangleOf(model.refArrE, mirror));
    const ets_Float2DVec ownPerPixel = toOwn.mat.column(0);
    const ets_Float2DVec mirrorPerPixel = toMirror.mat.column(0);
    ets_Float2DVec ownAt, mirrorAt;
    float ownWeight = 0, mirrorWeight = 0;
    const auto start = [&](int32_t first, float yc) {
      const ets_Float2DVec p(first + 0.5f, yc);
      ownAt = toOwn * p;
      mirrorAt = toMirror * p;
      ownWeight = ownPlane.at(p);
      mirrorWeight = mirrorPlane.at(p);
    };
    const auto advance = [&] {
      ownAt += ownPerPixel;
      mirrorAt += mirrorPerPixel;
      ownWeight += ownPlane.a;
      mirrorWeight += mirrorPlane.a;
    };
    const auto shade = [&](int32_t, float, Pixel& pixel, uint8_t& mask) {
      float a = std::max(ownWeight, 0.0f);
      float b = std::max(mirrorWeight, 0.0f);
      a *= a;
      b *= b * renderer.blendRatioE;
      if (a + b > 0) {
        const float sum = a + b;
        a /= sum;
        b /= sum;
      } else {
        a = b = 0.5f;
      }
      pixel = morphAt<Pixel>(texture, ownAt, mirrorAt, a, b);
      mask = kTextured;
    };
    canvas.fill(s, normal, shade, start, advance);
  }
}

// Runs the drawing on a canvas of the image's pixel type.
template <class Draw>
void onCanvas(const vtp_Renderer& renderer, eim_Image& image, int32_t width, int32_t height,
              const char* signature, Draw draw) {
  if (auto* colour = ebs_cast<eim_RGBByteImage>(&image)) {
    Canvas<ebs_RGBByte> canvas(renderer, *colour, width, height);
    draw(canvas);
  } else if (auto* grey = ebs_cast<eim_ByteImage>(&image)) {
    Canvas<uint8_t> canvas(renderer, *grey, width, height);
    draw(canvas);
  } else {
    // The target is sized before its class is refused, as for the supported ones.
    image.size(width, height);
    throw ert_Error("%s:\ntype of imageA (%s) not supported", signature, image.className());
  }
}

}  // namespace

ebs_RGBByte vtp_Renderer::faceColour(const ets_Float3DVec& normal) const {
  if (normal.z < 0 && !renderInsideE) return fallbackColorE;
  ets_Float3DVec light = lightVecE;
  light.normalize();
  const float factor = std::max(ambientIntensityE, normal * light);
  const auto lit = [factor](uint8_t channel) { return toByte(channel * factor); };
  return {lit(lightColorE.r), lit(lightColorE.g), lit(lightColorE.b)};
}

void vtp_Renderer::render(const ebs_Object& object, ebs_Object& image, int32_t width,
                          int32_t height) const {
  auto* target = ebs_cast<eim_Image>(&image);
  if (!target) {
    throw ert_Error("%s:\ncannot render to %s",
                    "void vtp_Renderer::render( const ebs_Object& objectA, ebs_Object& imageA, "
                    "int32 widthA, int32 heightA ) const",
                    image.className());
  }
  renderToImage(object, *target, width, height);
}

void vtp_Renderer::renderToImage(const ebs_Object& object, eim_Image& image, int32_t width,
                                 int32_t height) const {
  const auto* model = ebs_cast<vtp_Model>(&object);
  if (showTextureE && model) {
    if (textureRenderMethodE == kSymMorphTexture) {
      renderSymMorphTexture(*model, image, width, height);
    } else {
      renderTexture(*model, image, width, height);
    }
  } else if (const auto* mesh = ebs_cast<vtp_Mesh>(&object)) {
    renderSurface(*mesh, image, width, height);
  } else {
    throw ert_Error("%s:\ncannot render object '%s'\n",
                    "void vtp_Renderer::renderToImage( const ebs_Object& objectA, eim_Image& "
                    "imageA, int32 widthA, int32 heightA ) const",
                    object.className());
  }
}

void vtp_Renderer::renderSurface(const vtp_Mesh& mesh, eim_Image& image, int32_t width,
                                 int32_t height) const {
  onCanvas(*this, image, width, height, kSurfaceSignature,
           [&](auto& canvas) { drawSurface(canvas, mesh); });
}

void vtp_Renderer::renderTexture(const vtp_Model& model, eim_Image& image, int32_t width,
                                 int32_t height) const {
  onCanvas(*this, image, width, height, kTextureSignature, [&](auto& canvas) {
    drawTexture(canvas, model);
    finish(canvas);
  });
}

void vtp_Renderer::renderSymMorphTexture(const vtp_Model& model, eim_Image& image, int32_t width,
                                         int32_t height) const {
  onCanvas(*this, image, width, height, kMorphSignature, [&](auto& canvas) {
    drawSymMorph(canvas, model);
    finish(canvas);
  });
}

}  // namespace pictor
