#include "pictor/face_toolkit/vtk/module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vfr/face_finder.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/vtk/vtk_error_of.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Answers every picture as a module that works on colour only answers a grey one.
class ColourOnlyDetector : public vde_Detector {
  EBS_CLASS(ColourOnlyDetector, vde_Detector);

 public:
  ColourOnlyDetector() = default;

  int32_t patchWidth() const override { return 24; }
  int32_t patchHeight() const override { return 24; }
  using vde_Detector::process;
  int32_t process(const eim_ByteImage&, const ets_IntRect&, vde_DetInfoArr&) const override {
    throw ert_Error("%s:\nColor image required", "int32 ColourOnlyDetector::process() const");
  }
};

EBS_DEFINE_UNLISTED_CLASS(ColourOnlyDetector);
void ColourOnlyDetector::describe(ebs_Schema<Self>&) {}

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::unique_ptr<vtk_GeneralModule> Read(const std::string& bytes) {
  auto module = std::make_unique<vtk_GeneralModule>();
  module->read(bytes.data(), bytes.size());
  return module;
}

// Grey rows with one drawn face of scale 2 at (30, 20).
std::vector<uint8_t> FaceRgb(int width, int height) {
  samples::GreyImage grey(width, height, 90);
  samples::DrawFace(grey, 30, 20, 2);
  samples::AddNoise(grey, 10, 4);
  std::vector<uint8_t> rgb;
  for (uint8_t pixel : grey.pixels) rgb.insert(rgb.end(), {pixel, pixel, pixel});
  return rgb;
}

TEST(VtkModule, RunsAFinderReadFromEitherStreamForm) {
  vtk_initLib();
  vtk_initLib();  // the second call does nothing
  const std::string text = samples::SampleFaceFinderText();
  const std::string binary = test_support::BinaryOf(Read(text)->module());
  for (const std::string* bytes : {&text, &binary}) {
    const std::unique_ptr<vtk_GeneralModule> finder = Read(*bytes);
    ASSERT_TRUE(finder->canExecute("set roll"));
    const float roll = 0;
    EXPECT_EQ(finder->execute("set roll", &roll), nullptr);

    vtk_DCR dcr;
    dcr.putImage(FaceRgb(120, 90).data(), 120, 90, vtk_RGB_BYTE);
    finder->in(dcr);
    dcr = finder->out();
    ASSERT_TRUE(dcr.approved());
    float xMin, yMin, xMax, yMax;
    dcr.boundingBox(xMin, yMin, xMax, yMax);
    EXPECT_NEAR((xMin + xMax) / 2, 30 + 24, 4);
    EXPECT_NEAR((yMin + yMax) / 2, 20 + 24, 4);
    dcr = finder->out();
    EXPECT_FALSE(dcr.approved());
  }
}

TEST(VtkModule, AnAssignedHandleRunsACopyOfTheModule) {
  const std::unique_ptr<vtk_GeneralModule> finder = Read(samples::SampleFaceFinderText());
  vtk_GeneralModule copy;
  copy = *finder;
  EXPECT_NE(&copy.module(), &finder->module());
  EXPECT_EQ(test_support::TextOf(copy.module()), test_support::TextOf(finder->module()));
  EXPECT_TRUE(copy.canExecute("set roll"));
  vtk_GeneralModule empty;
  copy = empty;
  EXPECT_TRUE(Contains(VtkErrorOf([&] { copy.module(); }), "module is not loaded"));
}

TEST(VtkModule, ReportsWhatCannotBeLoaded) {
  const vtk_GeneralModule empty;
  EXPECT_EQ(VtkErrorOf([&] { empty.canExecute("set roll"); }),
            "vtk_Error const epi_Module& vtk_GeneralModule::module() const: module is not loaded");

  const std::string noModule = test_support::TextOf(ebs_FloatObj());
  EXPECT_EQ(VtkErrorOf([&] { Read(noModule); }),
            "vtk_Error void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ): "
            "invalid object 'ebs_FloatObj' in memory buffer");

  const std::string finder = samples::SampleFaceFinderText();
  const std::string truncated = VtkErrorOf([&] { Read(finder.substr(0, finder.size() / 2)); });
  EXPECT_TRUE(Contains(truncated,
                       "vtk_Error Error in void vtk_GeneralModule::read( void* bufferPtrA, uint32 "
                       "bufferSizeA ):\nReading memory buffer\nert_Error "))
      << truncated;
  vtk_GeneralModule module;
  EXPECT_TRUE(Contains(VtkErrorOf([&] { module.read(nullptr, 10); }), "blockA is NULL"));
}

TEST(VtkModule, AFailedReadKeepsTheModuleLoadedBefore) {
  const std::unique_ptr<vtk_GeneralModule> module = Read(samples::SampleFaceFinderText());
  const std::string noModule = test_support::TextOf(ebs_FloatObj());
  EXPECT_NE(VtkErrorOf([&] { module->read(noModule.data(), noModule.size()); }), "no error");
  EXPECT_STREQ(module->module().className(), "vfr_VdeFaceFinder");
}

TEST(VtkModule, CommandFailuresComeBackAsVtkErrors) {
  const std::unique_ptr<vtk_GeneralModule> finder = Read(samples::SampleFaceFinderText());
  const float roll = -1;
  EXPECT_TRUE(Contains(VtkErrorOf([&] { finder->execute("set roll", &roll); }),
                       "vtk_Error void* vtk_Module::execute( const char* nameA, const void* "
                       "argPtrA ):\nert_Error const void* vfr_VdeFaceFinder::execute"));
  const std::unique_ptr<vtk_GeneralModule> noDetector =
      Read(test_support::TextOf(vfr_VdeFaceFinder()));
  vtk_DCR dcr;
  dcr.putImage(FaceRgb(60, 60).data(), 60, 60, vtk_RGB_BYTE);
  const std::string error = VtkErrorOf([&] { noDetector->in(dcr); });
  EXPECT_TRUE(Contains(error,
                       "vtk_Error void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\n"
                       "ert_Error const epi_Module& epi_Module::in("))
      << error;
  EXPECT_TRUE(Contains(error, "detector is missing"));
}

TEST(VtkModule, AModuleThatWantsColourPutsAdviceBeforeItsOwnError) {
  const std::unique_ptr<vtk_GeneralModule> finder = Read(samples::SampleFaceFinderText());
  dynamic_cast<vfr_VdeFaceFinder&>(finder->module()).detectorE = ColourOnlyDetector();
  const std::vector<uint8_t> grey(60 * 40, 90);
  vtk_DCR dcr;
  dcr.putImage(grey.data(), 60, 40, vtk_MONO_BYTE);
  const std::string error = VtkErrorOf([&] { finder->in(dcr); });
  const std::string advice =
      "vtk_Error void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\n"
      "This module requires a color image.\n"
      "Use function vtk_DCR::readImage or vtk_DCR::putImage with type vtk_RGB_BYTE.\n"
      "If your original image is monochrome, pass same values as RGB.\n"
      "\nOriginal Error: ert_Error ";
  EXPECT_EQ(error.substr(0, advice.size()), advice) << error;
  EXPECT_TRUE(Contains(error, "int32 ColourOnlyDetector::process() const:\nColor image required"))
      << error;
}

TEST(VtkRelator, RefusesAModuleThatIsNoRelator) {
  vtk_Relator relator;
  const std::string finder = samples::SampleFaceFinderText();
  EXPECT_TRUE(Contains(VtkErrorOf([&] { relator.read(finder.data(), finder.size()); }),
                       "invalid relator module 'vfr_VdeFaceFinder'"));
  EXPECT_EQ(relator.relator(), nullptr);
}

}  // namespace
}  // namespace pictor
