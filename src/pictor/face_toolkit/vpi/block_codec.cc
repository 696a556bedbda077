#include "pictor/face_toolkit/vpi/block_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/numeric.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vpi/entropy_coders.h"

namespace pictor {

EBS_DEFINE_CLASS(vpi_JpvParam);

void vpi_JpvParam::describe(ebs_Schema<Self>& s) { vpi_describeJpvParam(s); }

EBS_DEFINE_CLASS(vpi_Jpv);

void vpi_Jpv::describe(ebs_Schema<Self>& s) { vpi_describeJpv(s); }

namespace {

constexpr int32_t kBlockSide = 8;
constexpr int32_t kCoefficients = kBlockSide * kBlockSide;
constexpr int32_t kRecordHeaderBytes = 2;
// A quantised coefficient q is kept as the 16 bits q + kValueBias.
constexpr int32_t kValueBias = 0x8080;
constexpr uint8_t kEmptyByte = 0x80;
constexpr int32_t kMaxOutDownExp = 30;
// No coefficient of a valid stream comes near this; damaged ones are held to it so that the
// inverse transform stays inside 32 bits.
constexpr int64_t kCoefficientLimit = int64_t{1} << 20;

// The baseline zigzag scan over the natural indices 8u + v.
constexpr std::array<int32_t, kCoefficients> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

using Block = std::array<int32_t, kCoefficients>;

// Division by 256 rounded: add 128, then shift right arithmetically.
constexpr int32_t div256(int32_t value) { return (value + 128) >> 8; }

// ---- Transforms

void forward1D(const int32_t* x, int32_t* y) {
  const int32_t a = x[0] + x[7], b = x[3] + x[4], c = x[1] + x[6], d = x[2] + x[5];
  y[0] = a + b + c + d;
  y[4] = div256(181 * (a + b - c - d));
  y[2] = div256(236 * (a - b) + 98 * (c - d));
  y[6] = div256(98 * (a - b) - 236 * (c - d));
  const int32_t e = x[3] - x[4], f = x[2] - x[5], t = x[0] - x[7], h = x[1] - x[6];
  y[1] = div256(50 * e + 142 * f + 251 * t + 213 * h);
  y[3] = div256(-142 * e - 251 * f + 213 * t - 50 * h);
  y[5] = div256(213 * e + 50 * f + 142 * t - 251 * h);
  y[7] = div256(-251 * e + 213 * f + 50 * t - 142 * h);
}

void inverse1D(const int32_t* y, int32_t* x) {
  const int32_t B = 32 * y[0], A = 45 * y[4], C = 24 * y[6] + 59 * y[2];
  const int32_t D = A + B + C, E = 53 * y[3] + 62 * y[1] + 35 * y[5] + 12 * y[7];
  x[0] = div256(D + E);
  x[7] = div256(D - E);
  const int32_t F = 24 * y[2] - 59 * y[6], N = B + F - A;
  const int32_t K = 53 * y[1] - 12 * y[3] - 62 * y[5] - 35 * y[7];
  x[1] = div256(N + K);
  x[6] = div256(N - K);
  const int32_t L = 35 * y[1] + 12 * y[5] + 53 * y[7] - 62 * y[3];
  x[2] = div256(B + L - A - F);
  x[5] = div256(B - A - F - L);
  const int32_t M = 12 * y[1] + 53 * y[5] - 35 * y[3] - 62 * y[7];
  x[3] = div256(A + B + M - C);
  x[4] = div256(A + B - C - M);
}

// The 1D transform over each row, stored transposed, then over each row of that. Forward, element
// 8u + v of the result holds horizontal frequency u and vertical frequency v.
template <void (*Transform1D)(const int32_t*, int32_t*)>
Block transform2D(const Block& in) {
  Block transposed;
  int32_t row[kBlockSide];
  for (int32_t r = 0; r < kBlockSide; ++r) {
    Transform1D(&in[r * kBlockSide], row);
    for (int32_t c = 0; c < kBlockSide; ++c) transposed[c * kBlockSide + r] = row[c];
  }
  Block out;
  for (int32_t r = 0; r < kBlockSide; ++r) {
    Transform1D(&transposed[r * kBlockSide], &out[r * kBlockSide]);
  }
  return out;
}

// ---- Tables and geometry

struct Tables {
  Block step;        // S(i), the dequantisation step
  Block multiplier;  // M(i) = 65536 / S(i)
  int32_t outDownExp;
};

Tables tablesOf(const vpi_JpvSettings& param, const std::string& signature) {
  // The exponent shifts the multipliers and steps: a negative shift has no defined result, and one
  // above 30 would carry even the finest step, 1, past a 32-bit signed value.
  if (param.outDownExpE < 0 || param.outDownExpE > kMaxOutDownExp) {
    throw ert_Error("%s:\nout down exp is %i", signature, param.outDownExpE);
  }
  Tables tables;
  tables.outDownExp = param.outDownExpE;
  for (int32_t i = 0; i < kCoefficients; ++i) {
    const float frequency = static_cast<float>((i >> 3) + (i & 7));
    const float step =
        i == 0 ? param.floorE + param.baseE : param.floorE + frequency * param.factorE;
    // A step that rounds to 0 would divide by zero: the finest step there is, 1, takes its place.
    const auto rounded = base::SaturatingCast<int32_t>(std::round(step));
    tables.step[i] = rounded == 0 ? 1 : rounded;
    tables.multiplier[i] = 65536 / tables.step[i];
  }
  return tables;
}

// Which blocks lie outside the central ellipse, whose half axes are the radius in percent of half
// the width; the vertical offsets are stretched to the width.
class Ellipse {
 public:
  Ellipse(int64_t width, int64_t height, int32_t radius)
      : widthE(width),
        heightE(height),
        aspectE(height == 0 ? 0 : width * 256 / height),
        radius2E(vpi_ellipseRadius2(width, radius)) {}

  bool outside(int32_t blockX, int32_t blockY) const {
    const int64_t gx = int64_t{16} * blockX + 8 - widthE;
    const int64_t gy = ((int64_t{16} * blockY + 8 - heightE) * aspectE + 128) >> 8;
    return radius2E - gy * gy < gx * gx;
  }

 private:
  int64_t widthE, heightE, aspectE, radius2E;
};

// ---- Blocks

// The blocks along a side of `side` pixels, the last one possibly partial.
int64_t blocksAcross(int64_t side) { return (side + kBlockSide - 1) / kBlockSide; }

// Codes the block at (blockX, blockY) against the predictor and returns its unquantised DC.
int32_t encodeBlock(const eim_ByteImage& image, int32_t blockX, int32_t blockY, int32_t predictor,
                    int32_t shift, const Tables& tables, std::string& out) {
  Block pixels;
  for (int32_t y = 0; y < kBlockSide; ++y) {
    const int32_t sourceY = std::min(blockY * kBlockSide + y, image.height() - 1);
    const uint8_t* row = image.row(sourceY);
    for (int32_t x = 0; x < kBlockSide; ++x) {
      const int32_t sourceX = std::min(blockX * kBlockSide + x, image.width() - 1);
      pixels[y * kBlockSide + x] = row[sourceX] - 128;
    }
  }
  Block coefficients = transform2D<forward1D>(pixels);
  const int32_t dc = coefficients[0];
  coefficients[0] = dc - predictor;

  const int32_t rounding = shift > 0 ? 1 << (shift - 1) : 0;
  std::array<uint16_t, kCoefficients> values;
  int32_t highCount = 0, lowCount = 0;
  for (int32_t k = 0; k < kCoefficients; ++k) {
    const int32_t z = kZigzag[k];
    const int64_t multiplier =
        k == 0 ? tables.multiplier[0] : (tables.multiplier[z] + rounding) >> shift;
    const auto q = static_cast<int32_t>((coefficients[z] * multiplier + 32768) >> 16);
    values[k] = static_cast<uint16_t>(q + kValueBias);
    if ((values[k] >> 8) != kEmptyByte) highCount = k + 1;
    if ((values[k] & 0xFF) != kEmptyByte) lowCount = k + 1;
  }
  out += static_cast<char>(highCount + 128);
  out += static_cast<char>(128 - lowCount);
  for (int32_t k = highCount - 1; k >= 0; --k) out += static_cast<char>(values[k] >> 8);
  for (int32_t k = lowCount - 1; k >= 0; --k) out += static_cast<char>(values[k] & 0xFF);
  return dc;
}

// Reads the stream from `at` on, refusing to read past `end`.
class StreamReader {
 public:
  StreamReader(const uint8_t* bytes, int64_t end, const std::string& signature)
      : bytesE(bytes), endE(end), signatureE(signature) {}

  int64_t left() const { return endE - atE; }
  uint32_t word() {
    need(4, "image stream too short");
    const uint32_t value = base::LoadLittleEndian<uint32_t>(bytesE + atE);
    atE += 4;
    return value;
  }
  const uint8_t* take(int64_t count) {
    need(count, "block record runs past the end of the stream");
    const uint8_t* bytes = bytesE + atE;
    atE += count;
    return bytes;
  }
  [[noreturn]] void fail(const char* what) const { throw ert_Error("%s:\n%s", signatureE, what); }

 private:
  void need(int64_t count, const char* what) const {
    if (count > left()) fail(what);
  }

  const uint8_t* bytesE;
  int64_t endE;
  int64_t atE = 0;
  const std::string& signatureE;
};

// q times the step, held to the coefficient limit.
int64_t limited(int64_t q, int64_t step) {
  int64_t product;
  if (__builtin_mul_overflow(q, step, &product)) {
    product = (q < 0) != (step < 0) ? -kCoefficientLimit : kCoefficientLimit;
  }
  return std::clamp(product, -kCoefficientLimit, kCoefficientLimit);
}

// Decodes the next block record into the image and returns its reconstructed DC.
int32_t decodeBlock(StreamReader& in, eim_ByteImage& image, int32_t blockX, int32_t blockY,
                    int32_t predictor, int32_t shift, const Tables& tables) {
  const uint8_t* counts = in.take(kRecordHeaderBytes);
  const int32_t highCount = (counts[0] + 128) & 0xFF;
  const int32_t lowCount = (128 - counts[1]) & 0xFF;
  if (highCount > kCoefficients || lowCount > kCoefficients) in.fail("invalid block record");
  const uint8_t* high = in.take(highCount);
  const uint8_t* low = in.take(lowCount);

  Block coefficients;
  for (int32_t k = 0; k < kCoefficients; ++k) {
    const int32_t highByte = k < highCount ? high[highCount - 1 - k] : kEmptyByte;
    const int32_t lowByte = k < lowCount ? low[lowCount - 1 - k] : kEmptyByte;
    const int64_t q = ((highByte << 8) | lowByte) - kValueBias;
    const int32_t z = kZigzag[k];
    const int64_t step = k == 0 ? tables.step[0] : tables.step[z] * (int64_t{1} << shift);
    int64_t value = limited(q, step);
    if (k == 0) value = std::clamp(value + predictor, -kCoefficientLimit, kCoefficientLimit);
    coefficients[z] = static_cast<int32_t>(value);
  }
  const Block pixels = transform2D<inverse1D>(coefficients);
  const int32_t width = std::min(kBlockSide, image.width() - blockX * kBlockSide);
  const int32_t height = std::min(kBlockSide, image.height() - blockY * kBlockSide);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = image.row(blockY * kBlockSide + y) + blockX * kBlockSide;
    for (int32_t x = 0; x < width; ++x) {
      row[x] = static_cast<uint8_t>(std::clamp(pixels[y * kBlockSide + x] + 128, 0, 255));
    }
  }
  return coefficients[0];
}

// Runs code(blockX, blockY, predictor, shift) over the blocks in stream order; it returns the DC
// that later blocks predict from.
template <class Code>
void forEachBlock(int32_t width, int32_t height, const vpi_JpvSettings& param, Code code) {
  const Ellipse ellipse(width, height, param.radiusE);
  const auto across = static_cast<int32_t>(blocksAcross(width));
  const auto down = static_cast<int32_t>(blocksAcross(height));
  std::vector<int32_t> above(across, 0);
  for (int32_t blockY = 0; blockY < down; ++blockY) {
    int32_t left = 0;
    for (int32_t blockX = 0; blockX < across; ++blockX) {
      const int32_t shift = ellipse.outside(blockX, blockY) ? param.outDownExpE : 0;
      const int32_t predictor = (left + above[blockX] + 1) >> 1;
      left = above[blockX] = code(blockX, blockY, predictor, shift);
    }
  }
}

// ---- Image streams

std::string imageStream(const vpi_JpvSettings& param, const eim_ByteImage& image,
                        const std::string& signature) {
  const Tables tables = tablesOf(param, signature);
  if (image.width() > vpi_kMaxCodedSide || image.height() > vpi_kMaxCodedSide) {
    throw ert_Error("%s:\nimage of %i x %i is too large to code", signature, image.width(),
                    image.height());
  }
  std::string stream;
  base::AppendLittleEndian(static_cast<uint32_t>(image.width()), &stream);
  base::AppendLittleEndian(static_cast<uint32_t>(image.height()), &stream);
  forEachBlock(image.width(), image.height(), param,
               [&](int32_t blockX, int32_t blockY, int32_t predictor, int32_t shift) {
                 return encodeBlock(image, blockX, blockY, predictor, shift, tables, stream);
               });
  return stream;
}

// Reads the width and height at the head of an image stream, refused unless the stream can hold
// their blocks.
vpi_ImageSize readImageSize(StreamReader& in) {
  const uint32_t width = in.word();
  const uint32_t height = in.word();
  if (width > vpi_kMaxCodedSide || height > vpi_kMaxCodedSide) in.fail("invalid image size");
  // Every block costs at least its record header, so the stream bounds the image before it is
  // sized.
  if (blocksAcross(width) * blocksAcross(height) > in.left() / kRecordHeaderBytes) {
    in.fail("image stream too short");
  }
  return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Decodes the image stream of `size` bytes; trailing bytes are ignored.
void decodeImageStream(const vpi_JpvSettings& param, const uint8_t* bytes, int64_t size,
                       eim_ByteImage& image, const std::string& signature) {
  const Tables tables = tablesOf(param, signature);
  StreamReader in(bytes, size, signature);
  const vpi_ImageSize imageSize = readImageSize(in);
  image.size(imageSize.width, imageSize.height);
  forEachBlock(image.width(), image.height(), param,
               [&](int32_t blockX, int32_t blockY, int32_t predictor, int32_t shift) {
                 return decodeBlock(in, image, blockX, blockY, predictor, shift, tables);
               });
}

ebs_ByteArr byteArr(const std::string& bytes) {
  ebs_ByteArr arr;
  arr.assignValues(reinterpret_cast<const uint8_t*>(bytes.data()),
                   static_cast<int32_t>(bytes.size()));
  return arr;
}

std::string signatureOf(const char* format, const char* className) {
  return ert_format(format, className);
}

}  // namespace

int64_t vpi_ellipseRadius2(int64_t width, int32_t radius) {
  constexpr int64_t kWidestRadius = 10000;
  const int64_t r = std::min(std::abs(int64_t{radius}), kWidestRadius);
  const int64_t inner = width * r * r / 10000;
  if (inner > 0 && width > INT64_MAX / inner) return INT64_MAX;
  return width * inner;
}

void vpi_jpvEncode(const vpi_JpvSettings& param, const eim_ByteImage& image, ebs_ByteArr& out,
                   const char* className) {
  const std::string signature = signatureOf(
      "void %s::encode( const eim_ByteImage& imageA, ebs_ByteArr& outA ) const", className);
  vpi_huffmanEncode(byteArr(imageStream(param, image, signature)), out);
}

void vpi_jpvDecode(const vpi_JpvSettings& param, const ebs_ByteArr& in, eim_ByteImage& image,
                   const char* className) {
  const std::string signature = signatureOf(
      "void %s::decode( const ebs_ByteArr& inA, eim_ByteImage& imageA ) const", className);
  ebs_ByteArr stream;
  vpi_huffmanDecode(in, stream);
  decodeImageStream(param, stream.data(), stream.size(), image, signature);
}

vpi_ImageSize vpi_jpvDecodedSize(const ebs_ByteArr& in, const char* className) {
  const std::string signature = signatureOf(
      "void %s::decode( const ebs_ByteArr& inA, eim_ByteImage& imageA ) const", className);
  ebs_ByteArr stream;
  vpi_huffmanDecode(in, stream);
  StreamReader reader(stream.data(), stream.size(), signature);
  return readImageSize(reader);
}

void vpi_jpvEncodeUV(const vpi_JpvSettings& param, const eim_UVByteImage& image, ebs_ByteArr& out,
                     const char* className) {
  const std::string signature = signatureOf(
      "void %s::encodeUV( const eim_UVByteImage& imageA, ebs_ByteArr& outA ) const", className);
  eim_ByteImage u(image.width(), image.height());
  eim_ByteImage v(image.width(), image.height());
  for (int32_t i = 0; i < image.size(); ++i) {
    u.data()[i] = image.data()[i].u;
    v.data()[i] = image.data()[i].v;
  }
  const std::string uStream = imageStream(param, u, signature);
  std::string stream(4, '\0');
  vpi_writeBiased32(static_cast<int32_t>(uStream.size()), reinterpret_cast<uint8_t*>(&stream[0]),
                    1);
  stream += uStream;
  stream += imageStream(param, v, signature);
  vpi_huffmanEncode(byteArr(stream), out);
}

void vpi_jpvDecodeUV(const vpi_JpvSettings& param, const ebs_ByteArr& in, eim_UVByteImage& image,
                     const char* className) {
  const std::string signature = signatureOf(
      "void %s::decodeUV( const ebs_ByteArr& inA, eim_UVByteImage& imageA ) const", className);
  ebs_ByteArr stream;
  vpi_huffmanDecode(in, stream);
  constexpr int32_t kLengthBytes = 4;
  if (stream.size() < kLengthBytes) throw ert_Error("%s:\nchroma stream too short", signature);
  const int32_t uSize = vpi_readBiased32(stream.data(), 1);
  if (uSize < 0 || uSize > stream.size() - kLengthBytes) {
    throw ert_Error("%s:\nU plane runs past the end of the stream", signature);
  }
  eim_ByteImage u, v;
  decodeImageStream(param, stream.data() + kLengthBytes, uSize, u, signature);
  decodeImageStream(param, stream.data() + kLengthBytes + uSize,
                    stream.size() - kLengthBytes - uSize, v, signature);
  if (v.width() != u.width() || v.height() != u.height()) {
    throw ert_Error("%s:\nU and V planes differ in size", signature);
  }
  image.size(u.width(), u.height());
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = {u.data()[i], v.data()[i]};
}

}  // namespace pictor
