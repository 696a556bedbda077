#include "pictor/face_toolkit/epi/detector_test.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/paths.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Finds the same faces in every image: its graphs, one carrier each. It takes the two commands
// that the test sends.
class GraphFinder : public epi_Module {
  EBS_CLASS(GraphFinder, epi_Module);

 public:
  GraphFinder() = default;

  void inProcess() const override { nextE = 0; }
  void outProcess() const override {
    epi_CommonDCR& carrier = inputDCR();
    carrier.approved(nextE < graphsE.size());
    if (nextE < graphsE.size()) carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graphsE.object(nextE++));
  }
  bool canExecute(const ebs_String& command) const override {
    return command == "set range" || command == "set roll";
  }
  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override {
    if (!canExecute(command)) return Base::execute(command, arguments);
    return nullptr;
  }

  ebs_ObjectList graphsE;
  mutable int32_t nextE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(GraphFinder);
void GraphFinder::describe(ebs_Schema<Self>& s) { s.copied(&Self::graphsE); }

namespace {

using namespace test_support;

egp_SpatialGraph Face(float x) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x, 10, 0});
  graph.appendNode(1, {x + 10, 10, 0});
  return graph;
}

// A 20 x 10 grey picture in the PGM form.
std::string Picture() { return "P5\n20 10\n255\n" + std::string(200, '\x80'); }

ebs_ObjectSet ImageRecord(const std::string& file, std::initializer_list<float> faces,
                          bool listed = true) {
  ebs_ObjectSet record;
  record.set(0, ebs_StringObj(file.c_str()));
  if (!listed) return record;
  ebs_ObjectList annotated;
  for (const float x : faces) {
    ebs_ObjectSet face;
    face.set(2, Face(x));
    annotated.append(ebs_ObjectRef(face));
  }
  record.set(9, annotated);
  return record;
}

struct Outcome {
  std::string printed;
  std::string error;
};

Outcome RunTest(epi_DetectorTest& test) {
  esm_OutMemStream out(esm_IO_ASCII);
  test.outStream(&out);
  const std::string error = ErrorOf([&] { test.run(); });
  return {out.bytes(), error};
}

class DetectorTestTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = directory_.Write("face.pgm", Picture()); }

  epi_DetectorTest TestWith(std::initializer_list<float> found,
                            std::initializer_list<ebs_ObjectSet> images) {
    GraphFinder finder;
    for (const float x : found) finder.graphsE.append(ebs_ObjectRef(Face(x)));
    ebs_ObjectList truth;
    for (const ebs_ObjectSet& image : images) truth.append(ebs_ObjectRef(image));
    epi_DetectorTest test;
    test.moduleE = finder;
    test.groundTruthE = truth;
    test.graphSimThresholdE = 0.5f;
    return test;
  }

  ScratchDirectory directory_;
  std::string file_;
};

TEST_F(DetectorTestTest, CountsEachFaceOnceAndEveryStrayDetection) {
  // Two detections of the face at 0, one far away; the face at 60 is missed.
  epi_DetectorTest test = TestWith({0, 0.5f, 200}, {ImageRecord(file_, {0, 60})});
  test.maxFprE = 1e4;
  test.maxFnrE = 0.5f;
  const Outcome run = RunTest(test);
  EXPECT_EQ(run.error, "no error");
  EXPECT_NE(run.printed.find("images  = 1\npixels  = 200\nobjects = 2\nFPR     = 5000 (FP/MPixel)\n"
                             "FNR     = 0.5\nTime    = "),
            std::string::npos)
      << run.printed;

  test.maxFprE = 0;
  const Outcome failing = RunTest(test);
  EXPECT_NE(failing.error.find("FPR (5000) exceeds expected maximum (0)"), std::string::npos);
  EXPECT_NE(failing.printed.find("FNR     = 0.5"), std::string::npos);
}

TEST_F(DetectorTestTest, ImagesWithoutFacesAndEmptyTruths) {
  epi_DetectorTest strays = TestWith({0}, {ImageRecord(file_, {}, false)});
  EXPECT_NE(RunTest(strays).error.find("FPR (5000) exceeds"), std::string::npos);

  epi_DetectorTest nothing = TestWith({}, {});
  const Outcome run = RunTest(nothing);
  EXPECT_EQ(run.error, "no error");
  EXPECT_NE(run.printed.find("FPR     = 0 (FP/MPixel)\nFNR     = 0\nTime    = 0"),
            std::string::npos);
}

// Image names are looked up where the toolkit looks up its object files.
TEST_F(DetectorTestTest, FindsRelativeImageNamesOnTheSearchPath) {
  epi_DetectorTest test = TestWith({0}, {ImageRecord("face.pgm", {0})});
  EXPECT_NE(RunTest(test).error, "no error");
  setenv(ebs_kSearchPathVariable, directory_.path().c_str(), 1);
  const Outcome run = RunTest(test);
  unsetenv(ebs_kSearchPathVariable);
  EXPECT_EQ(run.error, "no error");
  EXPECT_NE(run.printed.find("pixels  = 200\nobjects = 1\n"), std::string::npos) << run.printed;
}

TEST_F(DetectorTestTest, RefusesWhatItCannotRun) {
  epi_DetectorTest test;
  EXPECT_NE(RunTest(test).error.find("no module defined"), std::string::npos);
  test.moduleE = ebs_IntObj();
  EXPECT_NE(RunTest(test).error.find("unknown module defined"), std::string::npos);
  test = TestWith({}, {ebs_ObjectSet()});
  EXPECT_NE(RunTest(test).error.find("image file missing"), std::string::npos);
  test.groundTruthE = ebs_IntObj();
  EXPECT_NE(RunTest(test).error.find("unknown ground truth format"), std::string::npos);
  EXPECT_EQ(TextOf(Parse<epi_DetectorTest>(TextOf(epi_DetectorTest()))),
            TextOf(epi_DetectorTest()));
}

}  // namespace
}  // namespace pictor
