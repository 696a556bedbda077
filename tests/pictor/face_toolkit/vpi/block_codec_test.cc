#include "pictor/face_toolkit/vpi/block_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pictor/face_toolkit/vpi/entropy_coders.h"
#include "tests/pictor/face_toolkit/vpi/pictures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using vpi_test::ByteArrOf;
using vpi_test::RmsDifference;
using vpi_test::Waves;

std::vector<uint8_t> Unpacked(const ebs_ByteArr& coded) {
  ebs_ByteArr stream;
  vpi_huffmanDecode(coded, stream);
  return {stream.begin(), stream.end()};
}

ebs_ByteArr Packed(const std::vector<uint8_t>& stream) {
  ebs_ByteArr coded;
  vpi_huffmanEncode(ByteArrOf(stream), coded);
  return coded;
}

void AppendWord(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int32_t i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// The record of a block whose only coefficient is q at zigzag position k.
std::vector<uint8_t> Record(int32_t k, int32_t q) {
  const auto value = static_cast<uint16_t>(q + 0x8080);
  std::vector<uint8_t> record = {static_cast<uint8_t>(k + 1 + 128), static_cast<uint8_t>(127 - k)};
  record.push_back(static_cast<uint8_t>(value >> 8));
  for (int32_t i = 0; i < k; ++i) record.push_back(0x80);
  record.push_back(static_cast<uint8_t>(value & 0xFF));
  for (int32_t i = 0; i < k; ++i) record.push_back(0x80);
  return record;
}

std::vector<uint8_t> StreamOfBlocks(int32_t width, int32_t height,
                                    const std::vector<uint8_t>& record) {
  std::vector<uint8_t> stream;
  AppendWord(stream, static_cast<uint32_t>(width));
  AppendWord(stream, static_cast<uint32_t>(height));
  const int32_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
  for (int32_t i = 0; i < blocks; ++i) stream.insert(stream.end(), record.begin(), record.end());
  return stream;
}

// The closed form of the inverse transform: a coefficient c at horizontal frequency u and
// vertical frequency v adds c a(u) a(v) cos((2x + 1) u pi / 16) cos((2y + 1) v pi / 16), with
// a(0) = 1/8 and a(k) = 1/4 otherwise.
double Basis(int32_t u, int32_t v, int32_t x, int32_t y) {
  const auto scale = [](int32_t k) { return k == 0 ? 0.125 : 0.25; };
  return scale(u) * scale(v) * std::cos((2 * x + 1) * u * M_PI / 16) *
         std::cos((2 * y + 1) * v * M_PI / 16);
}

TEST(BlockCodec, DecodesEachStepAsTheClosedFormOfTheTransform) {
  // Defaults: S(0) = 50, S(1) = 17, S(63) = 108. Natural index 1 is u = 0, v = 1.
  struct Case {
    int32_t zigzag;
    int32_t u, v;
    int32_t q;
    int32_t step;
  };
  for (const Case& c : {Case{0, 0, 0, 77, 50}, Case{1, 0, 1, 188, 17}, Case{2, 1, 0, -188, 17},
                        Case{63, 7, 7, 15, 108}}) {
    SCOPED_TRACE(c.zigzag);
    eim_ByteImage image;
    vpi_Jpv().decode(Packed(StreamOfBlocks(8, 8, Record(c.zigzag, c.q))), image);
    ASSERT_EQ(image.width(), 8);
    ASSERT_EQ(image.height(), 8);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        // The transform's 8-bit constants fall short of the cosines by up to 2.5 %.
        const double deviation = c.q * c.step * Basis(c.u, c.v, x, y);
        EXPECT_NEAR(image.at(x, y), 128 + deviation, 1 + 0.025 * std::abs(deviation)) << x << y;
      }
    }
  }
}

// The 64 quantised values of the block record at `at`, in zigzag order.
std::vector<int32_t> RecordValues(const std::vector<uint8_t>& stream, size_t at) {
  const int32_t high = (stream[at] + 128) & 0xFF;
  const int32_t low = (128 - stream[at + 1]) & 0xFF;
  std::vector<int32_t> values(64);
  for (int32_t k = 0; k < 64; ++k) {
    const int32_t highByte = k < high ? stream[at + 2 + high - 1 - k] : 0x80;
    const int32_t lowByte = k < low ? stream[at + 2 + high + low - 1 - k] : 0x80;
    values[k] = ((highByte << 8) | lowByte) - 0x8080;
  }
  return values;
}

TEST(BlockCodec, CodesACosineAsItsOneCoefficient) {
  // 40 cos((2n + 1) pi / 16) along x is horizontal frequency 1 (natural index 8, zigzag position
  // 2), along y vertical frequency 1 (natural index 1, position 1). By the closed form above its
  // coefficient is 40 / (a(1) a(0)) = 1280, which the step 17 quantises to about 75.
  for (const bool alongX : {true, false}) {
    SCOPED_TRACE(alongX ? "along x" : "along y");
    eim_ByteImage image(8, 8);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        const int32_t n = alongX ? x : y;
        image.at(x, y) =
            static_cast<uint8_t>(std::lround(128 + 40 * std::cos((2 * n + 1) * M_PI / 16)));
      }
    }
    ebs_ByteArr coded;
    vpi_Jpv().encode(image, coded);
    const std::vector<int32_t> values = RecordValues(Unpacked(coded), 8);
    const int32_t position = alongX ? 2 : 1;
    EXPECT_NEAR(values[position], 1280.0 / 17, 2);
    for (int32_t k = 0; k < 64; ++k) {
      if (k != position) {
        EXPECT_EQ(values[k], 0) << k;
      }
    }
  }
}

TEST(BlockCodec, CodesAUniformImageAsEmptyRecords) {
  eim_ByteImage image(20, 9);
  image.fill(128);
  ebs_ByteArr coded;
  vpi_Jpv().encode(image, coded);
  // 3 x 2 blocks of the two bytes 80 80.
  std::vector<uint8_t> expected = {20, 0, 0, 0, 9, 0, 0, 0};
  for (int32_t i = 0; i < 6; ++i) expected.insert(expected.end(), {0x80, 0x80});
  EXPECT_EQ(Unpacked(coded), expected);

  // Pixels of 228 lie 100 above the middle, a DC of 64 x 100 = 6400 after the transform; with
  // M(0) = 65536 / 50 = 1310 it quantises to 128, stored as 0x8100.
  image.fill(228);
  vpi_Jpv().encode(image, coded);
  const std::vector<uint8_t> stream = Unpacked(coded);
  EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 8, stream.begin() + 12),
            (std::vector<uint8_t>{0x81, 0x7F, 0x81, 0x00}));
}

TEST(BlockCodec, PredictsTheDcFromTheUnquantisedNeighboursWhenCoding) {
  // Block (0, 0) is 110 throughout, the others 128. Its DC is 64 x -18 = -1152, which quantises
  // to (-1152 x 1310 + 32768) >> 16 = -23 (0x8069: no high byte, low byte 69).
  eim_ByteImage image(16, 16);
  image.fill(128);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) image.at(x, y) = 110;
  }
  ebs_ByteArr coded;
  vpi_Jpv().encode(image, coded);
  // Its right and lower neighbours predict (-1152 + 0 + 1) >> 1 = -576 and code 0 - (-576) as
  // (576 x 1310 + 32768) >> 16 = 12 (8C). From the reconstructed DC, -23 x 50 = -1150, they
  // would predict -575 and code 11. The last block predicts (0 + 0 + 1) >> 1 = 0.
  const std::vector<uint8_t> expected = {16,   0,    0,    0,    16,   0,    0,    0,    0x80, 0x7F,
                                         0x69, 0x80, 0x7F, 0x8C, 0x80, 0x7F, 0x8C, 0x80, 0x80};
  EXPECT_EQ(Unpacked(coded), expected);

  // The decoder predicts from what it reconstructs: -575 + 12 x 50 = 25 for both neighbours,
  // which their pixels show as 128 again, and so the last block gets 25 + 0.
  eim_ByteImage decoded;
  vpi_Jpv().decode(coded, decoded);
  EXPECT_EQ(RmsDifference(image, decoded), 0.0);
}

TEST(BlockCodec, RoundTripsWithinTheErrorBoundAtAnySize) {
  for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{
           {300, 256}, {200, 240}, {17, 9}, {1, 1}, {3, 0}, {0, 3}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const eim_ByteImage image = Waves(width, height, 1);
    ebs_ByteArr coded;
    vpi_Jpv().encode(image, coded);
    eim_ByteImage decoded;
    vpi_Jpv().decode(coded, decoded);
    ASSERT_EQ(decoded.width(), width);
    ASSERT_EQ(decoded.height(), height);
    EXPECT_LE(RmsDifference(image, decoded), 20.0);
    if (width * height == 0) {
      EXPECT_EQ(Unpacked(coded).size(), 8u);
    }
  }
}

TEST(BlockCodec, FineStepsKeepNoiseAlmostExactly) {
  std::mt19937 random(5);
  eim_ByteImage image(37, 21);
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = static_cast<uint8_t>(random());
  vpi_JpvParam fine;
  fine.floorE = 1;
  fine.factorE = 0;
  fine.baseE = 0;
  ebs_ByteArr coded;
  vpi_Jpv(fine).encode(image, coded);
  eim_ByteImage decoded;
  vpi_Jpv(fine).decode(coded, decoded);
  EXPECT_LE(RmsDifference(image, decoded), 1.5);
}

TEST(BlockCodec, ZeroStepsCodeAsTheFinestStep) {
  // With steps of 0 the multiplier would divide by zero; they code like steps of 1.
  const eim_ByteImage image = Waves(24, 16, 2);
  vpi_JpvParam zero;
  zero.floorE = 0.2f;
  zero.factorE = 0;
  zero.baseE = 0;
  vpi_JpvParam one = zero;
  one.floorE = 1;
  ebs_ByteArr coded, reference;
  vpi_Jpv(zero).encode(image, coded);
  vpi_Jpv(one).encode(image, reference);
  EXPECT_EQ(Unpacked(coded), Unpacked(reference));
  eim_ByteImage decoded;
  vpi_Jpv(zero).decode(coded, decoded);
  EXPECT_LE(RmsDifference(image, decoded), 1.5);
}

TEST(BlockCodec, BlocksOutsideTheEllipseUseCoarserSteps) {
  vpi_JpvParam param;
  param.radiusE = 50;
  param.outDownExpE = 2;
  // Every block holds q = 20 at natural index 1; the corner blocks lie outside the
  // ellipse, the central ones inside.
  eim_ByteImage image;
  vpi_Jpv(param).decode(Packed(StreamOfBlocks(64, 64, Record(1, 20))), image);
  const auto amplitude = [&](int32_t blockX, int32_t blockY) {
    return image.at(blockX * 8, blockY * 8) - 128;
  };
  const int32_t central = amplitude(3, 3);
  EXPECT_NEAR(central, 20 * 17 * Basis(0, 1, 0, 0), 1.0);
  for (const auto& [x, y] :
       std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {7, 0}, {0, 7}, {7, 7}}) {
    EXPECT_NEAR(amplitude(x, y), 4 * 20 * 17 * Basis(0, 1, 0, 0), 1.0) << x << y;
  }

  // On 64 x 32 the vertical offsets are stretched by A = 512 / 256. With radius 100, R2 = 4096;
  // the first block row has gy = (-24 A + 128) >> 8 = -48, so 4096 - 48^2 = 1792 leaves out only
  // gx = -56 and 56 (the outer columns); the second row has gy = -16 and keeps every block in.
  // Unstretched (gy = -24) the first row would lie inside as well.
  param.radiusE = 100;
  vpi_Jpv(param).decode(Packed(StreamOfBlocks(64, 32, Record(1, 20))), image);
  for (int32_t blockY = 0; blockY < 4; ++blockY) {
    for (int32_t blockX = 0; blockX < 8; ++blockX) {
      const bool outside = (blockY == 0 || blockY == 3) && (blockX == 0 || blockX == 7);
      EXPECT_NEAR(amplitude(blockX, blockY), (outside ? 4 : 1) * 20 * 17 * Basis(0, 1, 0, 0), 1.0)
          << blockX << blockY;
    }
  }
  param.radiusE = 50;

  // The encoder agrees: a picture coded with the shift decodes with the shift.
  const eim_ByteImage waves = Waves(64, 64, 3);
  ebs_ByteArr coded;
  vpi_Jpv(param).encode(waves, coded);
  eim_ByteImage decoded;
  vpi_Jpv(param).decode(coded, decoded);
  EXPECT_LE(RmsDifference(waves, decoded), 20.0);
}

TEST(BlockCodec, RadiiBeyondTenThousandPercentLeaveEveryBlockInside) {
  const eim_ByteImage waves = Waves(40, 24, 2);
  vpi_JpvParam param;
  param.outDownExpE = 3;
  param.radiusE = 10000;
  ebs_ByteArr inside, huge;
  vpi_Jpv(param).encode(waves, inside);
  param.radiusE = INT32_MAX;
  vpi_Jpv(param).encode(waves, huge);
  EXPECT_EQ(Unpacked(huge), Unpacked(inside));
  param.outDownExpE = 0;
  vpi_Jpv(param).encode(waves, huge);
  EXPECT_EQ(Unpacked(huge), Unpacked(inside));
}

TEST(BlockCodec, RoundTripsChroma) {
  eim_UVByteImage chroma(19, 11);
  const eim_ByteImage u = Waves(19, 11, 4);
  const eim_ByteImage v = Waves(19, 11, 5);
  for (int32_t i = 0; i < chroma.size(); ++i) chroma.data()[i] = {u.data()[i], v.data()[i]};
  ebs_ByteArr coded;
  vpi_Jpv().encodeUV(chroma, coded);
  eim_UVByteImage decoded;
  vpi_Jpv().decodeUV(coded, decoded);
  ASSERT_EQ(decoded.width(), 19);
  ASSERT_EQ(decoded.height(), 11);
  eim_ByteImage decodedU(19, 11), decodedV(19, 11);
  for (int32_t i = 0; i < decoded.size(); ++i) {
    decodedU.data()[i] = decoded.data()[i].u;
    decodedV.data()[i] = decoded.data()[i].v;
  }
  EXPECT_LE(RmsDifference(u, decodedU), 20.0);
  EXPECT_LE(RmsDifference(v, decodedV), 20.0);

  // The planes are the U stream behind its biased length, then the V stream.
  const std::vector<uint8_t> stream = Unpacked(coded);
  const int32_t uSize = vpi_readBiased32(stream.data(), 1);
  EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 4, stream.begin() + 12),
            (std::vector<uint8_t>{19, 0, 0, 0, 11, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 4 + uSize, stream.begin() + 12 + uSize),
            (std::vector<uint8_t>{19, 0, 0, 0, 11, 0, 0, 0}));
}

TEST(BlockCodec, RefusesMalformedStreams) {
  const std::string decode =
      "void vpi_Jpv::decode( const ebs_ByteArr& inA, eim_ByteImage& imageA ) const:\n";
  const auto error = [](const std::vector<uint8_t>& stream) {
    return test_support::ErrorOf([&] {
      eim_ByteImage image;
      vpi_Jpv().decode(Packed(stream), image);
    });
  };
  std::vector<uint8_t> huge;
  AppendWord(huge, vpi_kMaxCodedSide);
  AppendWord(huge, vpi_kMaxCodedSide);
  huge.insert(huge.end(), {0x80, 0x80, 0x80, 0x80});
  EXPECT_EQ(error(huge), "ert_Error " + decode + "image stream too short");
  EXPECT_EQ(error({1, 0, 0, 0}), "ert_Error " + decode + "image stream too short");
  std::vector<uint8_t> negative;
  AppendWord(negative, 0x80000000u);
  AppendWord(negative, 1);
  EXPECT_EQ(error(negative), "ert_Error " + decode + "invalid image size");
  std::vector<uint8_t> cut = StreamOfBlocks(8, 8, Record(5, 3));
  cut.pop_back();
  EXPECT_EQ(error(cut), "ert_Error " + decode + "block record runs past the end of the stream");
  EXPECT_EQ(error(StreamOfBlocks(8, 8, {0xD0, 0x80})),
            "ert_Error " + decode + "invalid block record");

  std::vector<uint8_t> wideHeader;
  AppendWord(wideHeader, vpi_kMaxCodedSide + 1);
  AppendWord(wideHeader, 1);
  EXPECT_EQ(error(wideHeader), "ert_Error " + decode + "invalid image size");
  ebs_ByteArr coded;
  EXPECT_TOOLKIT_ERROR(vpi_Jpv().encode(eim_ByteImage(vpi_kMaxCodedSide + 1, 1), coded),
                       "image of 1048577 x 1 is too large to code");

  vpi_JpvParam wide;
  wide.outDownExpE = 31;
  ebs_ByteArr unused;
  EXPECT_TOOLKIT_ERROR(vpi_Jpv(wide).encode(Waves(8, 8, 1), unused), "out down exp is 31");

  // A chroma stream whose V plane has another size.
  std::vector<uint8_t> chroma(4);
  const std::vector<uint8_t> u = StreamOfBlocks(8, 8, Record(0, 0));
  const std::vector<uint8_t> v = StreamOfBlocks(9, 8, Record(0, 0));
  vpi_writeBiased32(static_cast<int32_t>(u.size()), chroma.data(), 1);
  chroma.insert(chroma.end(), u.begin(), u.end());
  chroma.insert(chroma.end(), v.begin(), v.end());
  eim_UVByteImage image;
  EXPECT_TOOLKIT_ERROR(vpi_Jpv().decodeUV(Packed(chroma), image), "U and V planes differ in size");
  vpi_writeBiased32(1000, chroma.data(), 1);
  EXPECT_TOOLKIT_ERROR(vpi_Jpv().decodeUV(Packed(chroma), image),
                       "U plane runs past the end of the stream");
}

TEST(BlockCodec, DamagedStreamsThrowOrDecode) {
  const eim_ByteImage image = Waves(21, 13, 6);
  ebs_ByteArr coded;
  vpi_Jpv().encode(image, coded);
  const std::vector<uint8_t> stream = Unpacked(coded);
  // Damage to the image stream itself, behind a valid checksum, and to the coded bytes.
  test_support::ForEachDamagedCopy(
      std::string(stream.begin(), stream.end()), [](const std::string& damaged) {
        eim_ByteImage decoded;
        try {
          vpi_Jpv().decode(Packed({damaged.begin(), damaged.end()}), decoded);
        } catch (const ert_Error&) {
        }
      });
  test_support::ForEachDamagedCopy(
      std::string(coded.begin(), coded.end()), [](const std::string& damaged) {
        eim_ByteImage decoded;
        try {
          vpi_Jpv().decode(ByteArrOf({damaged.begin(), damaged.end()}), decoded);
        } catch (const ert_Error&) {
        }
      });
}

TEST(BlockCodec, StoresItsParameters) {
  vpi_JpvParam param;
  param.floorE = 2.5f;
  param.factorE = 3;
  param.baseE = 4;
  param.radiusE = 60;
  param.outDownExpE = 1;
  EXPECT_EQ(test_support::TextOf(param),
            "vpi_JpvParam 1.00\nfloor =  2.5\nfactor = 3\nbase =   4\nradius = 60\n"
            "out down exp = 1\n");
  const auto read = test_support::Parse<vpi_JpvParam>(test_support::BinaryOf(param));
  EXPECT_EQ(test_support::TextOf(read), test_support::TextOf(param));
  const vpi_Jpv coder(param);
  EXPECT_EQ(test_support::TextOf(coder).substr(0, 29), "vpi_Jpv 1.00\nparam = vpi_JpvP");
  EXPECT_TOOLKIT_ERROR(param = vpi_Jpv(),
                       "ebs_Object& vpi_JpvParam::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'vpi_Jpv&' into 'vpi_JpvParam&'");
}

}  // namespace
}  // namespace pictor
