#include <gmock/gmock.h>

#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/normal_equations.h"
#include "pictor/stabilize/motion/support/stacked_least_squares.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;

TEST(Mat, CopiesViewsAndRegionsSharePixelsButClonesDoNot) {
  cvx::Mat image = cvx::Mat::zeros(4, 6, CV_8UC1);
  const cvx::Mat clone = image.clone();
  cvx::Mat::MatRegion(cvx::Mat::ViewOf(image), {1, 1, 2, 3}).setTo(5);
  EXPECT_EQ(cvx::sum(image)[0], 30);
  EXPECT_EQ(cvx::sum(clone)[0], 0);
  EXPECT_FALSE(cvx::Mat::ViewOf(cv::Mat(0, 3, CV_8UC1)).IsInitialized());
}

TEST(Mat, ResizeKeepsOldRowsAndFillsNewOnes) {
  cvx::Mat table(3, 2, CV_32SC1, cvx::Scalar(7));
  const cvx::Mat sibling = table;
  table.resize(1, 0);
  EXPECT_EQ(table.data, sibling.data);
  table.resize(3, -1);
  EXPECT_THAT(std::vector<int>(table.begin<int>(), table.end<int>()),
              ElementsAre(7, 7, -1, -1, -1, -1));
  EXPECT_EQ(cvx::sum(sibling)[0], 42);
  table.resize(0, 0);
  table.resize(1, 4);
  EXPECT_EQ(cvx::sum(table)[0], 8);
  // The same row count changes nothing, not even for a Mat that holds no matrix.
  cvx::Mat none;
  none.resize(0, 1);
  EXPECT_FALSE(none.IsInitialized());
}

TEST(Mat, WarnsOnlyWhenAnOperationMustAllocate) {
  const cvx::Mat source = cvx::Mat::zeros(5, 7, CV_8UC1);
  cvx::Mat half;
  const auto shrink = [&] { cvx::pyramidDown(source, half, {4, 3}); };
  EXPECT_THAT(Logged(shrink),
              ::testing::ContainsRegex("allocated dynamically!.*warning\\. "
                                       "pictor/stabilize/motion/support/image_ops\\.cc:[0-9]+"));
  EXPECT_EQ(Logged(shrink), "");
}

TEST(Mat, BrokenContractsAreFatal) {
  cvx::Mat a = cvx::Mat::zeros(5, 7, CV_8UC1);
  cvx::Mat out;
  EXPECT_DEATH(
      cvx::sum(out),
      "mat_pointer_ != nullptr  \\[pictor/stabilize/motion/support/image_ops\\.ccL[0-9]+\\]");
  EXPECT_DEATH(cvx::pyramidDown(a, out, {3, 3}), "== size.width");
  EXPECT_DEATH(cvx::bitwiseOr(a, cvx::Mat::zeros(5, 6, CV_8UC1), out), "7 vs. 6");
  EXPECT_DEATH(cvx::bitwiseAnd(a, cvx::Mat::zeros(5, 7, CV_32FC1), out), "depth");
  EXPECT_DEATH(out.resize(1, 0), "mat_pointer_ != nullptr");
}

TEST(ImageOps, FiltersDoNotLookBeyondARegion) {
  cvx::Mat image(7, 7, CV_8UC1, cvx::Scalar(9));
  cvx::Mat interior = cvx::Mat::MatRegion(image, {1, 6}, {1, 6});
  interior.setTo(0);
  cvx::dilate(interior, interior);
  cvx::boxBlur(interior, interior, CV_8U, {3, 3});
  EXPECT_EQ(cvx::sum(interior)[0], 0);
}

TEST(ImageOps, SplitAndMergeAreInverses) {
  const cvx::Mat image(2, 2, CV_8UC3, cvx::Scalar(1, 2, 3));
  std::vector<cvx::Mat> planes;
  cvx::split(image, planes);
  std::swap(planes[0], planes[2]);
  cvx::Mat merged(2, 2, CV_8UC3);
  cvx::merge(planes, merged);
  EXPECT_EQ(cvx::mean(merged), cvx::Scalar(3, 2, 1));
}

TEST(ImageOps, RemapFillsOutliersOnlyOnRequest) {
  const cvx::Mat source(4, 4, CV_8UC1, cvx::Scalar(50));
  const cvx::Mat far_away(1, 1, CV_32FC1, cvx::Scalar(99));
  cvx::Mat out(1, 1, CV_8UC1, cvx::Scalar(7));
  cvx::remap(source, out, far_away, far_away, cv::INTER_LINEAR, 3);
  EXPECT_EQ(out.at<uint8_t>(0), 7);
  cvx::remap(source, out, far_away, far_away, cv::INTER_LINEAR | cv::WARP_FILL_OUTLIERS, 3);
  EXPECT_EQ(out.at<uint8_t>(0), 3);
}

// The LU inversion answers the determinant, the singular value one the inverse condition number.
TEST(ImageOps, InvertAnswersTheDeterminantOrZero) {
  cvx::Mat m(2, 2, CV_64FC1);
  m.at<double>(0, 0) = 2;
  m.at<double>(0, 1) = 1;
  m.at<double>(1, 0) = 1;
  m.at<double>(1, 1) = 3;
  cvx::Mat inverse(2, 2, CV_64FC1);
  EXPECT_DOUBLE_EQ(cvx::invert(m, inverse), 5);
  EXPECT_DOUBLE_EQ(inverse.at<double>(0, 0), 0.6);
  EXPECT_DOUBLE_EQ(cvx::invert(m, m), 5);  // in place
  EXPECT_DOUBLE_EQ(m.at<double>(1, 1), 0.4);

  const cvx::Mat singular = cvx::Mat::zeros(2, 2, CV_64FC1);
  EXPECT_EQ(cvx::invert(singular, inverse), 0);
  EXPECT_EQ(cv::countNonZero(inverse), 0);
  cvx::Mat identity = cvx::Mat::zeros(2, 2, CV_64FC1);
  identity.at<double>(0, 0) = identity.at<double>(1, 1) = 1;
  EXPECT_DOUBLE_EQ(cvx::invert(identity, inverse, cv::DECOMP_SVD), 1);
}

TEST(SmallMat, InvertsOrWarns) {
  const cvx::SmallMat m{1, 2, 3, 4};
  EXPECT_EQ((m.Inverse() * m * Vector2f{5, 6}), (Vector2f{5, 6}));
  EXPECT_THAT(Logged([] {
                EXPECT_EQ((cvx::SmallMat{1e-11, 0, 0, 1}.Inverse().a22), 0);
              }),
              HasSubstr("singular"));
}

TEST(NormalEquations, SolvesWeightedRowsAndReportsBadSystems) {
  using System = NormalEquations<double>;
  const System::Term sum[] = {{0, 1}, {1, 1}};
  const System::Term second[] = {{1, 1}};
  std::vector<float> solution;
  System system(2);

  system.AddRow(sum, 4, 1);
  EXPECT_FALSE(system.Solve(&solution));
  ASSERT_TRUE(system.SolveMinimumNorm(&solution));
  EXPECT_THAT(solution, ElementsAre(FloatNear(2, 1e-6), FloatNear(2, 1e-6)));

  system.AddRow(second, 0, 1);
  system.AddRow(second, 4, 3);
  ASSERT_TRUE(system.Solve(&solution));
  EXPECT_THAT(solution, ElementsAre(FloatNear(1, 1e-6), FloatNear(3, 1e-6)));

  system.AddRow(second, NAN, 1);
  EXPECT_FALSE(system.Solve(&solution));
  EXPECT_FALSE(system.SolveMinimumNorm(&solution));
}

// Closed forms: the rows u0 + u1 = 1 and u0 + u1 = 3 leave u0 - u1 open and agree on 2 at best,
// which the shortest solution splits evenly; a third row u1 = 0 settles it; a target that is not
// a number cannot be met.
TEST(StackedLeastSquares, GivesTheShortestBestSolutionAndReportsBadSystems) {
  const struct {
    std::vector<std::vector<float>> rows;  // The entries, then the target.
    bool solved;
    std::vector<float> solution;
  } cases[] = {
      {{{1, 1, 1}, {1, 1, 3}}, true, {1, 1}},
      {{{1, 1, 1}, {1, 1, 3}, {0, 1, 0}}, true, {2, 0}},
      {{{2, 0, 1}, {0, 4, 1}, {0, 0, 0}}, true, {0.5f, 0.25f}},
      {{{1, 0, 1}, {0, 1, NAN}}, false, {}},
  };
  for (const auto& c : cases) {
    StackedLeastSquares system(c.rows.size(), 2);
    for (size_t r = 0; r < c.rows.size(); ++r) {
      system.Row(r)[0] = c.rows[r][0];
      system.Row(r)[1] = c.rows[r][1];
      system.Target(r) = c.rows[r][2];
    }
    std::vector<float> solution;
    ASSERT_EQ(system.Solve(&solution), c.solved);
    if (!c.solved) continue;
    ASSERT_EQ(solution.size(), 2u);
    EXPECT_NEAR(solution[0], c.solution[0], 1e-6);
    EXPECT_NEAR(solution[1], c.solution[1], 1e-6);
  }
}

}  // namespace
}  // namespace video::stabilization
