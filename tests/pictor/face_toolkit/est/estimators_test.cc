#include <gmock/gmock.h>

#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/est/kalman/covariance_filters.h"
#include "pictor/face_toolkit/est/kalman/information_filter.h"
#include "pictor/face_toolkit/est/kernels.h"
#include "pictor/face_toolkit/est/svm.h"
#include "tests/support/face_toolkit/matrices.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(StatisticsLibrary, CreatesItsClassesByIdAndRefusesTheOthers) {
  // The registration alone needs the libraries below started, whose classes the table's rows
  // derive from; after the start-up a second registration and a second start change nothing.
  est_initLib();
  est_initLib();
  est_registerClasses();
  std::vector<uint32_t> created;
  for (uint32_t id = 49152; id <= 49172; ++id) {
    try {
      const std::unique_ptr<ebs_Object> object(est_create(id));
      EXPECT_EQ(object->classId().id(), id);
      created.push_back(id);
    } catch (const ert_Error&) {
    }
  }
  EXPECT_THAT(created, ElementsAre(49157, 49158, 49161, 49162, 49163, 49164, 49165, 49166, 49167,
                                   49168, 49169, 49170, 49171));
  EXPECT_EQ(
      ErrorOf([] { est_create(49160); }),
      "ert_Error ebs_Object* est_create( uint32 classIdA ): creation of class 'est_Kalman' is "
      "disabled or not implemented");
  EXPECT_EQ(ErrorOf([] { est_create(49172); }),
            "ert_Error ebs_Object* est_create( uint32 classIdA ): cannot create class of type "
            "number '49172' class is not registred");
}

TEST(Kernels, FollowTheirFormulas) {
  const auto gaussian = Parse<est_GaussianKernel>("est_GaussianKernel 1.00 sigma = 2");
  EXPECT_FLOAT_EQ(gaussian.relation({1, 5}, {3, 5}), 0.367879f);
  EXPECT_NEAR(gaussian.relation({0}, {1.3f}), std::exp(-1.69 / 4), 2e-3);
  EXPECT_EQ(gaussian.relation({0}, {6.3f}), 0);
  const auto fermi = Parse<est_FermiKernel>("est_FermiKernel 1.00 threshold = 1 factor = 2");
  EXPECT_FLOAT_EQ(fermi.relation({1, 1}, {1, 1}), 1 / (1 + std::exp(-2.0)));
}

TEST(Kernels, AssignedThroughTheirInterfaceTakeTheParametersOfTheirOwnClassOnly) {
  est_GaussianKernel gaussian;
  ets_ScalarRelation& relation = gaussian;
  relation = Parse<est_GaussianKernel>("est_GaussianKernel 1.00 sigma = 2");
  EXPECT_EQ(gaussian.sigmaE, 2);
  EXPECT_FLOAT_EQ(gaussian.relation({0}, {2}), 0.367879f);

  est_FermiKernel fermi;
  ets_ScalarRelation& fermiRelation = fermi;
  fermiRelation = Parse<est_FermiKernel>("est_FermiKernel 1.00 threshold = 1 factor = 2");
  EXPECT_EQ(fermi.thresholdE, 1);
  EXPECT_EQ(fermi.factorE, 2);

  EXPECT_TOOLKIT_ERROR(
      relation = fermi,
      "ebs_Object& est_GaussianKernel::operator=( const ebs_Object& objectA ) : cannot "
      "convert class 'est_FermiKernel&' into 'est_GaussianKernel&'");
  EXPECT_EQ(gaussian.sigmaE, 2);
  EXPECT_TOOLKIT_ERROR(fermiRelation = est_IdentityKernel(), "into 'est_FermiKernel&'");
}

TEST(Svm, SumsItsKernelOverTheSupportVectorsAndChecksWhatWasStored) {
  est_SVM svm;
  svm.vecArrE = {{3, 4}};
  svm.cffArrE = {2};
  svm.thrE = 1;
  EXPECT_EQ(svm.map({3, 4}), 49);
  svm.kernelRefE = est_GaussianKernel();
  EXPECT_EQ(svm.map({3, 4}), 1);
  EXPECT_THROW(svm.map({1, 2, 3}), ert_Error);
  svm.cffArrE.clear();
  EXPECT_THROW(svm.map({3, 4}), ert_Error);
  svm.kernelRefE = est_SVMTrainParam();
  EXPECT_TOOLKIT_ERROR(svm.map({3, 4}), "est_SVMTrainParam");
}

// A position and a velocity, each measured, the velocity less well. With `lowerTransition` the
// second state is the position, moved by the first, the velocity: the transition is the transpose
// of the usual upper triangular one.
template <class Filter>
Filter TrackingFilter(bool lowerTransition = false) {
  const std::string name = Filter::staticClassId().name();
  const char* above = lowerTransition ? "0 0" : "0 1";
  const char* below = lowerTransition ? "0 1" : "0 0";
  auto filter = Parse<Filter>(name + R"( est_Kalman version = 1.00 system class = 0
      init state cov = size = 2 ( ets_FloatVec ( 4 0 ), ets_FloatVec ( 0 4 ) )
      mex noise cov = size = 2 ( ets_FloatVec ( 1 0 ), ets_FloatVec ( 0 9 ) )
      control input = size = 0 ( )
      transCoeff[0][0] = ets_FloatVec ( 1 0 ) transCoeff[0][1] = ets_FloatVec ( )" +
                              above + R"( )
      transCoeff[1][0] = ets_FloatVec ( )" +
                              below + R"( ) transCoeff[1][1] = ets_FloatVec ( 1 0 )
      procNoiseCovCoeff[0][0] = ets_FloatVec ( 1 ) procNoiseCovCoeff[0][1] = ets_FloatVec ( 0 )
      procNoiseCovCoeff[1][0] = ets_FloatVec ( 0 ) procNoiseCovCoeff[1][1] = ets_FloatVec ( 1 )
      dTE = 0 trans coeff order = 2 proc noise coeff order = 1 state pred coeff order = 0 )" +
                              name + " version = 1.00");
  filter.init();
  return filter;
}

TEST(Kalman, AFilterAssignedThroughTheBaseTakesTheOthersSystemAndStateOfItsOwnFormOnly) {
  auto tracked = TrackingFilter<est_KalmanSRIF>();
  tracked.timeUpdate(0.5f);
  tracked.setAbsMex({1, 2}, IdentityMatrix(2));
  tracked.mexsUpdate();
  est_KalmanSRIF copy;
  est_Kalman& base = copy;
  base = tracked;
  EXPECT_EQ(TextOf(copy), TextOf(tracked));
  EXPECT_EQ(MaxDifference(copy.informationRoot(), tracked.informationRoot()), 0);
  EXPECT_GT(tracked.informationRoot().height(), 0);
  EXPECT_TOOLKIT_ERROR(base = TrackingFilter<est_KalmanReg>(),
                       "cannot convert class 'est_KalmanReg&' into 'est_KalmanSRIF&'");
}

// With the usual upper triangular transition and with its transpose, which the information form
// must invert whole.
TEST(Kalman, TheThreeFormsAgreeOnATrackWithMissingMeasurements) {
  for (const bool lower : {false, true}) {
    SCOPED_TRACE(lower ? "lower triangular transition" : "upper triangular transition");
    auto regular = TrackingFilter<est_KalmanReg>(lower);
    auto sequential = TrackingFilter<est_KalmanSeq>(lower);
    auto information = TrackingFilter<est_KalmanSRIF>(lower);
    const ets_FloatMat noise = RandomMatrix(2, 30, 1);
    for (int i = 0; i < noise.height(); ++i) {
      const float position = 1.5f * (i + 1);
      const ets_FloatVec measured =
          (lower ? ets_FloatVec{3, position} : ets_FloatVec{position, 3}) + noise[i] * 0.1f;
      for (est_Kalman* filter : std::vector<est_Kalman*>{&regular, &sequential, &information}) {
        filter->timeUpdate(0.5f);
        filter->setAbsMex(measured.subVec(i % 3), IdentityMatrix(2));
        filter->mexsUpdate();
        EXPECT_LT(MaxDifference({filter->state()}, {regular.state()}), 1e-3) << "step " << i;
      }
    }
    EXPECT_LT(MaxDifference({regular.state()}, {lower ? ets_FloatVec{3, 45} : ets_FloatVec{45, 3}}),
              0.2);
  }
}

TEST(Kalman, OneUpdateGivesTheTextbookValues) {
  auto filter = TrackingFilter<est_KalmanReg>();
  filter.setAbsMex(5, {1, 0});
  filter.mexsUpdate();
  EXPECT_THAT(filter.state(), ElementsAre(4, 0));
  EXPECT_FLOAT_EQ(filter.stateCov()[0][0], 0.8f);
}

// One state that stays put, with the given variances of the start, the measurement and the
// process noise.
template <class Filter>
Filter ScalarFilter(float startVariance, float measurementVariance, int systemClass = 0) {
  const std::string name = Filter::staticClassId().name();
  auto filter =
      Parse<Filter>(ert_format("%s est_Kalman version = 1.00 system class = %i\n"
                               "init state cov = size = 1 ( ets_FloatVec ( %g ) )\n"
                               "mex noise cov = size = 1 ( ets_FloatVec ( %g ) )\n"
                               "control input = size = 0 ( )\n"
                               "transCoeff[0][0] = ets_FloatVec ( 1 )\n"
                               "procNoiseCovCoeff[0][0] = ets_FloatVec ( 1 )\n"
                               "dTE = 0 trans coeff order = 1 proc noise coeff order = 1\n"
                               "state pred coeff order = 0 %s version = 1.00",
                               name, systemClass, startVariance, measurementVariance, name));
  filter.init();
  return filter;
}

TEST(Kalman, EachFormGivesTheWorkedExamples) {
  auto regular = ScalarFilter<est_KalmanReg>(1, 1);
  regular.setAbsMex(2, {1});
  regular.mexsUpdate();
  EXPECT_THAT(regular.gain()[0], ElementsAre(0.5f));
  EXPECT_THAT(regular.state(), ElementsAre(1));
  EXPECT_THAT(regular.stateCov()[0], ElementsAre(0.5f));

  auto sequential = ScalarFilter<est_KalmanSeq>(1, 4);
  sequential.setAbsMex(5, {1});
  sequential.mexsUpdate();
  EXPECT_FLOAT_EQ(sequential.state()[0], 1);
  EXPECT_FLOAT_EQ(sequential.stateCov()[0][0], 0.8f);

  // The square root of the information, 1 / sqrt(4), and after a step with unit noise 1 / sqrt(5).
  // The noise term of the Joseph form scales the gain by the noise before the outer product:
  // (0.1 k) k rounds to this, (k k) 0.1 to 0.0909090936.
  auto joseph = ScalarFilter<est_KalmanSeq>(1, 0.1f);
  joseph.setAbsMex(1, {1});
  joseph.mexsUpdate();
  EXPECT_EQ(joseph.stateCov()[0][0], 0.0909090862f);

  auto information = ScalarFilter<est_KalmanSRIF>(4, 1, /*systemClass=*/1);
  EXPECT_FLOAT_EQ(std::abs(information.informationRoot()[0][0]), 0.5f);
  information.timeUpdate(1);
  EXPECT_FLOAT_EQ(std::abs(information.informationRoot()[0][0]), 1 / std::sqrt(5.0));
}

TEST(Kalman, MisuseIsWarnedOfOrThrown) {
  WarningRecorder recorder;
  auto filter = TrackingFilter<est_KalmanReg>();
  filter.setR(0, 0, 0);
  filter.setAbsMex(1, {0, 0, 7, 7});
  EXPECT_TOOLKIT_ERROR(filter.mexsUpdate(), "non-invertible!");

  auto information = TrackingFilter<est_KalmanSRIF>();
  information.timeUpdate(1);
  information.timeUpdate(1);
  information.setR(0, 0, -1);
  EXPECT_TOOLKIT_ERROR(information.mexsUpdate(),
                       "measurement covariance matrix is not decomposable");
  EXPECT_THAT(recorder.warnings(),
              ElementsAre(HasSubstr("has wrong size"), HasSubstr("poorly conditioned"),
                          HasSubstr("must alternate")));
}

}  // namespace
}  // namespace pictor
