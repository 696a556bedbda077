// The class table of the Statistics library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 12;
constexpr const char* kNoBase = "est_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "est_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "est_FloatPCAResult", "est_PCAResult"),
    ebs_classRow(kLibrary, 2, "est_Histogram", kNoBase),
    ebs_classRow(kLibrary, 3, "est_PCA", kNoBase),
    ebs_classRow(kLibrary, 4, "est_PCAResult", kNoBase),
    ebs_classRow(kLibrary, 5, "est_FloatLinEstResult"),
    ebs_classRow(kLibrary, 6, "est_LinearEstimator"),
    ebs_classRow(kLibrary, 7, "est_SvdEstimator"),
    ebs_classRow(kLibrary, 8, "est_Kalman"),
    ebs_classRow(kLibrary, 9, "est_KalmanReg", "est_Kalman"),
    ebs_classRow(kLibrary, 10, "est_KalmanSeq", "est_Kalman"),
    ebs_classRow(kLibrary, 11, "est_KalmanSRIF", "est_Kalman"),
    ebs_classRow(kLibrary, 12, "est_LDA"),
    ebs_classRow(kLibrary, 13, "est_ICA"),
    ebs_classRow(kLibrary, 14, "est_SVM", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 15, "est_SVMTrainParam"),
    ebs_classRow(kLibrary, 16, "est_IdentityKernel", "ets_ScalarRelation"),
    ebs_classRow(kLibrary, 17, "est_GaussianKernel", "ets_ScalarRelation"),
    ebs_classRow(kLibrary, 18, "est_SVMTrainData"),
    ebs_classRow(kLibrary, 19, "est_FermiKernel", "ets_ScalarRelation"),
};

}  // namespace

ebs_Object* est_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

// Registering and starting happen once per process, under once flags in place of plain ones: two
// first calls from different threads are safe too.
void est_registerClasses() {
  static std::once_flag registered;
  std::call_once(registered,
                 [] { ebs_registerLib(kLibrary, classes, std::size(classes), est_create); });
}

void est_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ets_initLib();
    est_registerClasses();
  });
}

}  // namespace pictor
