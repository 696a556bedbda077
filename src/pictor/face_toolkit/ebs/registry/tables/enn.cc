// The class table of the NeuralNet library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 13;
constexpr const char* kNoBase = "enn_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "enn_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "enn_Node", "enn_Net"),
    ebs_classRow(kLibrary, 2, "enn_Layer"),
    ebs_classRow(kLibrary, 3, "enn_Net"),
    ebs_classRow(kLibrary, 4, "enn_LearnParam"),
    ebs_classRow(kLibrary, 5, "enn_MlpNode", "enn_Node"),
    ebs_classRow(kLibrary, 6, "enn_MlpLayer", "enn_Layer"),
    ebs_classRow(kLibrary, 7, "enn_MlpNet", "enn_Net"),
    ebs_classRow(kLibrary, 8, "enn_MlpLearnParam", "enn_LearnParam"),
    ebs_classRow(kLibrary, 9, "enn_FastMlpNet", "enn_Net"),
    ebs_classRow(kLibrary, 10, "enn_TrainParam"),
    ebs_classRow(kLibrary, 11, "enn_ActivityScheme"),
    ebs_classRow(kLibrary, 12, "enn_BoostedClassifier", "enn_Net"),
    ebs_classRow(kLibrary, 13, "enn_AdaBoostParam"),
};

}  // namespace

ebs_Object* enn_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void enn_registerClasses() {
  static std::once_flag registered;
  std::call_once(registered,
                 [] { ebs_registerLib(kLibrary, classes, std::size(classes), enn_create); });
}

void enn_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ets_initLib();
    enn_registerClasses();
  });
}

}  // namespace pictor
