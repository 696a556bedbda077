#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "pictor/face_toolkit/ets/compact/banded_maps.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/ets/linear/triangular.h"
#include "tests/support/face_toolkit/matrices.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;

TEST(FloatVec, TreatsTheEmptyVectorAsZeroAndRefusesOtherSizes) {
  const ets_FloatVec pair = {1, 2};
  EXPECT_THAT(ets_FloatVec() - pair, ElementsAre(-1, -2));
  EXPECT_THAT(pair + ets_FloatVec(), ElementsAre(1, 2));
  EXPECT_TOOLKIT_ERROR(pair + ets_FloatVec(3), "floatVecA.sizeE (3) != sizeE (2)");
  EXPECT_THAT(pair.subVec(5, 1), ElementsAre(2));
  EXPECT_THAT(ets_FloatVec(ets_ComplexVec{{3, 4}}), ElementsAre(5));
  EXPECT_THROW(ets_FloatMat(3, 1) * pair, ert_Error);
}

TEST(VectorsAndMatrices, NameThemselvesInTheirConversionErrors) {
  const ets_FloatMat mat(1, 1);
  const ets_FloatVec vec(1);
  const auto refusal = [](auto target, const ebs_Object& source) {
    return ErrorOf([&] { target = source; });
  };
  EXPECT_EQ(refusal(ets_FloatVec(), mat),
            "ert_Error ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): cannot "
            "convert "
            "class 'ets_FloatMat&' into 'ets_FloatVec&'");
  EXPECT_EQ(refusal(ets_DoubleVec(), mat),
            "ert_Error ets_DoubleVec& ets_DoubleVec::operator=( const ebs_Object& objectA ): "
            "cannot convert "
            "class 'ets_FloatMat&' into 'ets_DoubleVec&'");
  EXPECT_EQ(refusal(ets_FloatVecArr(), vec),
            "ert_Error ebs_Object& ets_FloatVecArr::operator=( const ebs_Object& objectA ): cannot "
            "convert "
            "class 'ets_FloatVec&' into 'ets_FloatVecArr&'");
  EXPECT_EQ(refusal(ets_DoubleMat(), mat),
            "ert_Error ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA ) : cannot "
            "convert "
            "class 'ets_FloatMat&' into 'ets_DoubleMat&'");
}

TEST(FloatMat, ReadsBothFormsAndRefusesRaggedRows) {
  const std::string rows =
      "size = 2 (\nets_FloatVec size = 1 ( 1 ), \nets_FloatVec size = 1 ( 2 ) )";
  const auto mat = Parse<ets_FloatMat>(rows);
  EXPECT_EQ(TextOf(mat), "ets_FloatMat ets_FloatVecArr version = 1.00 \n" + rows);
  EXPECT_TOOLKIT_ERROR(Parse<ets_FloatMat>("size = 2 ( ets_FloatVec ( 1 2 ), ets_FloatVec ( 3 ) )"),
                       "differ in size");
  EXPECT_TOOLKIT_ERROR(ets_DoubleMat() = mat, "'ets_FloatMat&' into 'ets_DoubleMat&'");
}

TEST(LinearAlgebra, InversesAndFactorsMultiplyBack) {
  const ets_FloatMat general = RandomMatrix(6, 6, 1);
  const ets_FloatMat identity = IdentityMatrix(6);
  const ets_FloatVec vec = RandomMatrix(6, 1, 2)[0];
  bool ok = false;
  EXPECT_LT(MaxDifference(general * general.inverse(&ok), identity), 1e-4);
  EXPECT_LT(MaxDifference({general * general.solve(vec)}, {vec}), 1e-4);

  const ets_FloatMat positive = general * general.transpose() + identity;
  const ets_FloatMat lower = ets_choleskyDecompose(positive, &ok);
  const ets_FloatMat upper = lower.transpose();
  EXPECT_LT(MaxDifference(lower * upper, positive), 1e-5);
  EXPECT_LT(MaxDifference(upper * ets_upperTriangularInverse(upper, &ok), identity), 1e-5);
  EXPECT_TRUE(ok);
  EXPECT_LT(MaxDifference(lower * ets_lowerTriangularInverse(lower), identity), 1e-5);
  EXPECT_LT(MaxDifference({upper * ets_upperTriangularSolve(upper, vec)}, {vec}), 1e-5);
}

TEST(LinearAlgebra, SingularMatricesAreReportedByTheFlag) {
  ets_FloatMat singular = {{1, 2}, {2, 4}};
  bool ok = true;
  EXPECT_THAT(singular.invert(&ok)[1], ElementsAre(2, 4));
  EXPECT_FALSE(ok);
  ok = true;
  ets_choleskyDecompose({{1, 2}, {2, 1}}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TOOLKIT_ERROR(ets_DoubleMat(2, 3).inverse(),
                       "ets_DoubleMat::inverse( bool* successPtrA ) const: not a square matrix");
}

TEST(LinearAlgebra, AHouseholderStepClearsAColumn) {
  ets_FloatMat mat = {{9, 9}, {3, 1}, {4, 0}}, v, w;
  ets_householderZeroRowLeftOf(mat, 0, 1, v, w);
  EXPECT_LT(MaxDifference(mat, {{9, 9}, {-5, -0.6f}, {0, -0.8f}}), 1e-6);
}

TEST(CompactVec, PacksItsCodesFromTheLowestBit) {
  const ets_CompactVec vec({1, -0.5, 0.25}, 8);  // 127, -64, 32
  EXPECT_THAT(vec.dataArr(), ElementsAre(static_cast<int16_t>(0xC07F), 0x0020));
  EXPECT_EQ(vec.bwdFactor(), 1.0f / (127 * 256));
  EXPECT_TOOLKIT_ERROR(ets_CompactVec({1}, 17), "not supported");
}

TEST(CompactVec, OfAnEmptyVectorWarnsOfItsMissingRangeAndHoldsOneZeroWord) {
  WarningRecorder recorder;
  const ets_CompactVec vec(ets_FloatVec(), 8);
  EXPECT_THAT(recorder.warnings(), ElementsAre(testing::HasSubstr("max() const: array is empty"),
                                               testing::HasSubstr("min() const: array is empty")));
  EXPECT_THAT(vec.dataArr(), ElementsAre(0));
  EXPECT_EQ(vec.bwdFactor(), 0);
}

TEST(CompactVec, AtEveryWidthItsProductsAreThoseOfItsExpansion) {
  const ets_FloatMat vectors = RandomMatrix(601, 2, 3);
  const ets_CompactVec other(vectors[1], 6);
  for (int bits = 2; bits <= 16; ++bits) {
    const ets_CompactVec compact(vectors[0], bits);
    const ets_FloatVec expanded(compact);
    EXPECT_LE(MaxDifference({expanded}, {vectors[0]}), 0.501 / ((1 << (bits - 1)) - 1)) << bits;
    EXPECT_NEAR(compact * other, expanded * ets_FloatVec(other), 1e-3) << bits;
    EXPECT_NEAR(compact.dotProduct(vectors[1].data()), expanded * vectors[1], 1e-3) << bits;
  }
}

TEST(BandedMaps, KeepOnlyTheBandsAndMapLikeTheDenseMatrix) {
  ets_FloatAlt dense;
  dense.mat = {{1e-9f, 1, 2, 0}, {0, 0, 0, 0}};
  dense.vec = {10, 20};
  ets_SparseAlt sparse;
  sparse = dense;
  EXPECT_THAT(sparse.mat.row(0), ElementsAre(0, 1, 2, 0));
  EXPECT_THAT(sparse.apply({1, 1, 1, 1}), ElementsAre(13, 20));
  EXPECT_TOOLKIT_ERROR(sparse.apply({1}), "inVecA has wrong size");
}

TEST(BandedMaps, TrimWithTheRootOfTheWidthRoundedBeforeItsQuotient) {
  // sqrt(18) / sqrt(17) is 1.02899158 taken at once, 1.02899146 from the rounded root; only the
  // larger keeps 9.71825284e-06 at the threshold 1e-5.
  ets_FloatVec row(18);
  row.fill(1);
  row[0] = 9.71825284e-06f;
  ets_SparseMat sparse;
  sparse = ets_FloatMat{row};
  ets_FloatVec first(18);
  first.fill(0);
  first[0] = 1;
  EXPECT_THAT(sparse.apply(first), ElementsAre(0));
  EXPECT_EQ(sparse.row(0)[1], 1);
}

TEST(BandedMaps, StoredSizesThatDoNotFitAreRefused) {
  const auto matrix = [](int size, int bits, int offset) {
    return ert_format(
        "ets_CompactMat 1.00 width = 3 height = 1 vec arr = ebs_ObjectArr size = 1 ets_CompactVec "
        "1.00 size = %i bits = %i bwd factor = 0.00390625 data arr = ebs_ShortArr size = 1 ( 513 ) "
        "offs arr = ebs_IntArr ( %i )",
        size, bits, offset);
  };
  EXPECT_THAT(Parse<ets_CompactMat>(matrix(2, 8, 1)).apply({100, 10, 1}), ElementsAre(12));
  for (const std::string& bad :
       {matrix(2, 8, 2), matrix(2, 8, -1), matrix(3, 8, 0), matrix(2, 1, 0), matrix(-1, 8, 0)}) {
    EXPECT_THROW(Parse<ets_CompactMat>(bad), ert_Error) << bad;
  }
}

TEST(FastFermi, InterpolatesTheLogisticFunction) {
  for (float x = -10; x < 10; x += 0.037f) ASSERT_NEAR(ets_fastFermi(x), 1 / (1 + exp(-x)), 0.0031);
  EXPECT_EQ(ets_fastFermi(-32768), 0.00001f);
  EXPECT_EQ(ets_fastFermi(10), 0.99999f);
}

// Each piece starts at a stored value and rises by a stored slope, both six significant digits of
// the exact logistic. The exact constants lie 2 to 6 float steps away, more than the tolerance,
// which only allows for a fused multiply-add.
TEST(FastFermi, UsesSixDigitSegmentConstants) {
  const struct {
    float x;
    float expected;
  } cases[] = {
      {0.0f, 0.5f},       {0.49f, 0.5f + 0.49f * 0.244919f},
      {0.5f, 0.622459f},  {0.99f, 0.622459f + 0.49f * 0.217198f},
      {-0.5f, 0.377541f}, {-10.0f, 4.53979e-05f},
  };
  for (const auto& c : cases) EXPECT_NEAR(ets_fastFermi(c.x), c.expected, 1e-7) << c.x;
}

// The piece is the nearest integer of 2x - 0.49999 taken in double and then as a float. Just below
// 0 that is -0.50001 and the piece below 0; the difference formed in float would land on -0.5 and
// round to the piece above, 5e-7 higher.
TEST(FastFermi, PicksThePieceFromTheDifferenceInDouble) {
  for (const float x : {-0x1.51p-18f, -0x1.50ffeap-18f}) {
    EXPECT_NEAR(ets_fastFermi(x), 0.377541f + (x + 0.5f) * 0.244919f, 1e-7) << x;
  }
}

// Inputs beyond the pieces take the tail values, however far out: those of which twice does not
// fit a float, infinities, and those of which twice lies just past a multiple of 65536.
TEST(FastFermi, InputsBeyondThePiecesTakeTheTailValues) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  for (const float x : {-kInfinity, -kLargest, -32768.25f, -10.5f}) {
    EXPECT_EQ(ets_fastFermi(x), 0.00001f) << x;
  }
  for (const float x : {10.0f, 32768.25f, 65536.25f, kLargest, kInfinity}) {
    EXPECT_EQ(ets_fastFermi(x), 0.99999f) << x;
  }
}

}  // namespace
}  // namespace pictor
