#include "pictor/preview/shaders.h"

// Old drivers are not asked for high precision in fragment shaders.
#define FRAGMENT_PRECISION               \
  "precision mediump float;\n"           \
  "// COMPATIBILITY MODE REMOVE START\n" \
  "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"  \
  "precision highp float;\n"             \
  "#endif\n"                             \
  "// COMPATIBILITY MODE REMOVE END\n"

namespace kelvra_editing_mobile {
namespace {

constexpr char kPhotoVertexShader[] = R"glsl(
attribute vec2 a_Position;
attribute vec2 a_TextureCoordinates;  // Fractions of the displayed photo, y down.

uniform mat2 u_VertexTransform;
uniform float u_VertexScale;
uniform float u_VertexAspectRatioX;
uniform float u_VertexAspectRatioY;
uniform float u_CropZoomScale;
uniform float u_SurfaceAspectRatio;
uniform vec2 u_SurfaceOffset;
uniform float u_ZoomScale;
uniform vec2 u_ZoomCenter;

uniform mat2 u_TexturePrerotation;
uniform mat2 u_TextureTransform;
uniform float u_TextureAspectRatio;

uniform float u_VignetteCenterX;
uniform float u_VignetteCenterY;
uniform float u_VignetteScale;

varying vec2 v_TextureCoordinates;
varying vec2 v_VignetteOffset;  // From its centre, in radii of its bright disc.

vec2 placeOnSurface(vec2 corner) {
  // The quad turns where both axes have the same unit, and only then is stretched to clip space.
  vec2 aspects = vec2(u_VertexAspectRatioX, u_VertexAspectRatioY);
  vec2 toClip = u_VertexScale * vec2(1.0, u_SurfaceAspectRatio);
  vec2 upright = vec2(corner.x, corner.y / (aspects.x * aspects.y));
  vec2 position = u_VertexTransform * upright * u_CropZoomScale * toClip;

  // At zoom 1 the zoom centre moves to the middle; at any other it stays in place.
  vec2 center = (2.0 * u_ZoomCenter - 1.0) * vec2(1.0, -1.0) / aspects * toClip;
  position = (position - center) * u_ZoomScale + (u_ZoomScale == 1.0 ? vec2(0.0) : center);
  return position + u_SurfaceOffset;
}

vec2 placeInTexture(vec2 displayed) {
  vec2 shape = vec2(u_TextureAspectRatio, 1.0);
  vec2 unturned = u_TexturePrerotation * (displayed - 0.5);
  return u_TextureTransform * (unturned * shape) / shape + 0.5;
}

void main() {
  gl_Position = vec4(placeOnSurface(a_Position), 0.0, 1.0);
  v_TextureCoordinates = placeInTexture(a_TextureCoordinates);
  vec2 offset = v_TextureCoordinates - vec2(u_VignetteCenterX, u_VignetteCenterY);
  v_VignetteOffset = vec2(offset.x, offset.y / u_TextureAspectRatio) / u_VignetteScale;
}
)glsl";

constexpr char kPhotoFragmentShader[] = FRAGMENT_PRECISION R"glsl(
uniform sampler2D u_TextureUnit;
uniform sampler2D u_ColorLightTextureUnit;

uniform sampler2D u_PopTextureUnit;
uniform float u_PopStrength;
uniform float u_MaxFacePopBlendStrength;

uniform sampler2D u_TextureLookupTable;  // Two tables for each look, all side by side.
uniform float u_LooksCount;
uniform float u_LookIndex;
uniform float u_LookIntensity;

uniform bool u_VignetteSliderStrengthZero;
uniform float u_VignetteBlend;  // The width of the fading ring, in radii of the bright disc.

varying vec2 v_TextureCoordinates;
varying vec2 v_VignetteOffset;

const float kTableSide = 17.0;
const float kFirstGrayscaleLook = 13.0;

// A table has red along x, and green along y within one slice for each blue. The texture's filter
// interpolates inside a slice.
vec3 lookUp(sampler2D tables, float tableCount, float table, vec3 color) {
  vec3 cell = color * (255.0 / 16.0);
  float slice = floor(cell.b);
  vec2 inSlice = (cell.rg + 0.5) / kTableSide;
  vec2 slices = vec2(tableCount, kTableSide);
  return mix(texture2D(tables, (vec2(table, slice) + inSlice) / slices).rgb,
             texture2D(tables, (vec2(table, slice + 1.0) + inSlice) / slices).rgb, cell.b - slice);
}

vec3 applyPop(vec3 color) {
  vec4 pop = texture2D(u_PopTextureUnit, v_TextureCoordinates);
  float weight = min(mix(u_MaxFacePopBlendStrength, u_PopStrength, pop.a), u_PopStrength);
  return clamp(color + weight * (pop.rgb - 128.0 / 255.0), 0.0, 1.0);
}

// The first half of the intensity leads to the look's first table, and the second to its second.
vec3 applyLook(vec3 color) {
  vec3 mild = lookUp(u_TextureLookupTable, 2.0 * u_LooksCount, 2.0 * u_LookIndex, color);
  if (u_LookIntensity < 0.5) {
    vec3 grey = vec3(dot(color, vec3(0.3, 0.59, 0.11)));
    return mix(u_LookIndex >= kFirstGrayscaleLook ? grey : color, mild, 2.0 * u_LookIntensity);
  }
  vec3 strong = lookUp(u_TextureLookupTable, 2.0 * u_LooksCount, 2.0 * u_LookIndex + 1.0, color);
  return mix(mild, strong, 2.0 * u_LookIntensity - 1.0);
}

// The luma fades to black, and the chroma most of the way to grey.
vec3 applyVignette(vec3 color) {
  float fade = smoothstep(0.0, 1.0, 1.0 - (length(v_VignetteOffset) - 1.0) / u_VignetteBlend);
  float mask = fade * fade;
  float luma = dot(color, vec3(0.299, 0.587, 0.114));
  return luma * mask + (color - luma) * mix(1.0, mask, 179.0 / 255.0);
}

void main() {
  vec3 color = texture2D(u_TextureUnit, v_TextureCoordinates).rgb;
  color = applyPop(lookUp(u_ColorLightTextureUnit, 1.0, 0.0, color));
  if (u_LookIndex > 0.0) color = applyLook(color);
  if (!u_VignetteSliderStrengthZero) color = applyVignette(color);
  gl_FragColor = vec4(color, 1.0);
}
)glsl";

constexpr char kCropFrameVertexShader[] = R"glsl(
attribute vec2 a_Position;
attribute vec2 a_ScreenCoordinates;  // Pixels, y up.

uniform vec2 u_ScreenCenter;
uniform mat2 u_ScreenRotation;

varying vec2 v_Pixel;  // Where the crop is upright.

void main() {
  gl_Position = vec4(a_Position, 0.0, 1.0);
  v_Pixel = u_ScreenRotation * (a_ScreenCoordinates - u_ScreenCenter) + u_ScreenCenter;
}
)glsl";

constexpr char kCropFrameFragmentShader[] = FRAGMENT_PRECISION R"glsl(
uniform vec2 u_LeftTopCorner;
uniform vec2 u_RightBottomCorner;
uniform float u_BorderWidth;
uniform float u_CornerSize;
uniform float u_CornerWidth;
uniform float u_RuleOfThirdsWidth;
uniform float u_RuleOfThirdsOpacity;
uniform int u_RuleOfThirdsCount;
uniform bool u_FixedAspectRatio;
uniform vec4 u_FixedAspectRatioColor;

varying vec2 v_Pixel;

const vec4 kWhite = vec4(1.0);
const vec4 kShade = vec4(0.0, 0.0, 0.0, 0.6);

// How much of this pixel the lines of the grid cover.
float gridCoverage(vec2 low, vec2 high) {
  vec2 cell = (high - low) / max(float(u_RuleOfThirdsCount), 1.0);
  vec2 offset = v_Pixel - low;
  vec2 toLine = abs(offset - floor(offset / cell + 0.5) * cell);
  return clamp(0.5 * (u_RuleOfThirdsWidth + 1.0) - min(toLine.x, toLine.y), 0.0, 1.0);
}

void main() {
  vec2 low = min(u_LeftTopCorner, u_RightBottomCorner);
  vec2 high = max(u_LeftTopCorner, u_RightBottomCorner);

  // How far inside the crop this pixel lies, along each axis and along the nearer one.
  vec2 inside = min(v_Pixel - low, high - v_Pixel);
  float depth = min(inside.x, inside.y);

  if (depth < 0.0) {
    gl_FragColor = kShade;
  } else if (depth < u_CornerWidth && max(inside.x, inside.y) < u_CornerSize) {
    gl_FragColor = u_FixedAspectRatio ? u_FixedAspectRatioColor : kWhite;
  } else if (depth < u_BorderWidth) {
    gl_FragColor = kWhite;
  } else {
    gl_FragColor = kWhite * u_RuleOfThirdsOpacity * gridCoverage(low, high);
  }
}
)glsl";

constexpr char kEasterEggVertexShader[] = R"glsl(
attribute vec2 a_Position;
attribute vec2 a_EasterEggTextureCoordinates;

uniform float u_EasterEggFrameIndex;

varying vec2 v_TextureCoordinates;

const float kFrameCount = 8.0;

void main() {
  gl_Position = vec4(a_Position, 0.0, 1.0);
  vec2 frame = vec2(mod(u_EasterEggFrameIndex, kFrameCount), 0.0);
  v_TextureCoordinates = (frame + a_EasterEggTextureCoordinates) / vec2(kFrameCount, 1.0);
}
)glsl";

constexpr char kEasterEggFragmentShader[] = FRAGMENT_PRECISION R"glsl(
uniform sampler2D u_EasterEggTextureUnit;

varying vec2 v_TextureCoordinates;

void main() {
  vec4 sprite = texture2D(u_EasterEggTextureUnit, v_TextureCoordinates);
  gl_FragColor = vec4(sprite.rgb * sprite.a, sprite.a);
}
)glsl";

}  // namespace

const ProgramSource kPhotoProgram = {kPhotoVertexShader, kPhotoFragmentShader,
                                     "a_TextureCoordinates"};
const ProgramSource kCropFrameProgram = {kCropFrameVertexShader, kCropFrameFragmentShader,
                                         "a_ScreenCoordinates"};
const ProgramSource kEasterEggProgram = {kEasterEggVertexShader, kEasterEggFragmentShader,
                                         "a_EasterEggTextureCoordinates"};

}  // namespace kelvra_editing_mobile
