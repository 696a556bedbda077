// Every creatable class of every library survives binary, text and cloning, refuses truncated
// data but for a cut into a final string, and reads or refuses damaged data without going astray,
// and takes what it is assigned through the interface of its family. Objects are compared by what
// they write, since their equality often sees only the class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/eim/pre_image.h"
#include "pictor/face_toolkit/est/kalman/kalman.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/cue_graph.h"
#include "pictor/face_toolkit/evc/cue_image.h"
#include "pictor/face_toolkit/evc/pre_cue.h"
#include "pictor/face_toolkit/evc/std_relators.h"
#include "pictor/face_toolkit/vcv/creators.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vfr/feature_vector_creators.h"
#include "pictor/face_toolkit/vfs/sim_normers.h"
#include "pictor/face_toolkit/vfv/cue_model_fvc.h"
#include "pictor/face_toolkit/vfv/cue_models.h"
#include "pictor/face_toolkit/vin/net.h"
#include "pictor/face_toolkit/vlf/tracer.h"
#include "tests/pictor/face_toolkit/all/round_trip_cases.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::TextOf;

// The tests' parameters are listed before the program starts the toolkit, so the list starts it.
std::vector<std::string> CreatableClasses() {
  ebs_initToolkit();
  std::vector<std::string> names;
  for (uint32_t branch = 0; branch < ebs_kBranchCount; ++branch) {
    for (const ebs_LibId& library : ebs_branch(branch)) {
      for (const ebs_ClassId& record : library) {
        if (record.creator()) names.push_back(record.name());
      }
    }
  }
  return names;
}

// A stretch of a text and something else to put there.
struct Change {
  size_t length = 0;
  std::string replacement;
};

// What can be changed at a position of a text: a flag, a string, an empty container or a number.
// `step` varies, so that two fields which are mixed up hold different values.
Change ChangeAt(const std::string& text, size_t position, int step) {
  static const std::pair<std::string, std::string> kSwaps[] = {
      {"true", "false"},
      {"false", "true"},
      {"\"\"", "\"some text\""},
      {"NULL", "ebs_IntObj 5"},
      {"size = 0 (  )", "size = 2 ( 1, 0 )"},
      {"ebs_ObjectArr size = 0", "ebs_ObjectArr size = 1 ebs_IntObj 6"},
      {"ebs_ObjectList \nend_of_list", "ebs_ObjectList ebs_IntObj 7 end_of_list"},
  };
  for (const auto& [from, to] : kSwaps) {
    if (text.compare(position, from.size(), from) == 0) return {from.size(), to};
  }

  const bool startsNumber = std::isdigit(text[position]) && position > 0 &&
                            std::string(" \t\n(-").find(text[position - 1]) != std::string::npos;
  if (!startsNumber) return {};
  const size_t numberEnd = text.find_first_not_of("0123456789.", position);
  const char next = numberEnd == std::string::npos ? 0 : text[numberEnd];
  if (next == 'X') return {2, "0X" + std::to_string(step)};
  // Larger numbers and exponents could leave the range of their type.
  const size_t digits = std::min(text.find('.', position), numberEnd) - position;
  if (next == 'e' || text[position - 2] == 'e' || digits > 6) return {};
  return {digits, std::to_string(std::stoi(text.substr(position, digits)) + step)};
}

// Assigns the source to the target through the interface, when both are of it.
template <class Interface>
bool AssignThrough(ebs_Object& target, const ebs_Object& source) {
  auto* targetInterface = dynamic_cast<Interface*>(&target);
  const auto* sourceInterface = dynamic_cast<const Interface*>(&source);
  if (!targetInterface || !sourceInterface) return false;
  *targetInterface = *sourceInterface;
  return true;
}

// Among the cues only the jets, the jet arrays and the jet images of the Gabor-cue library forward
// the cue interfaces' assignments; the others, the network jet and the cue graphs among them, take
// nothing through them.
bool IsJetClass(const std::string& name) {
  return name.rfind("egc_", 0) == 0 && name != "egc_AbsNetCue" &&
         !ebs_classId(name.c_str()).isDerivedFrom(evc_CueGraph::staticClassId());
}

template <class Interface>
bool AssignJetThrough(ebs_Object& target, const ebs_Object& source) {
  return IsJetClass(target.classId().name()) && AssignThrough<Interface>(target, source);
}

// The interfaces whose own assignment is the class-checked assignment of each class.
bool (*const kInterfaceAssignments[])(ebs_Object&, const ebs_Object&) = {
    AssignThrough<ets_ScalarRelation>,
    AssignThrough<ets_ScalarMap>,
    AssignThrough<ets_ScalarOperator>,
    AssignThrough<ets_FlagOperator>,
    AssignThrough<ets_VectorMap>,
    AssignThrough<vin_Int8Net>,
    AssignThrough<vfs_SimNormer>,
    AssignThrough<vde_Detector>,
    AssignThrough<vde_LocalDetector>,
    AssignThrough<eim_PreImage>,
    AssignThrough<vfv_CueModel>,
    AssignThrough<vfv_CueModelFvc>,
    AssignThrough<egp_SpatialMap>,
    AssignThrough<vlf_Tracer>,
    AssignThrough<evc_PreCue>,
    AssignThrough<evc_PreCueCreator>,
    AssignThrough<vcv_FeatureVectorCreator>,
    AssignThrough<vfr_FeatureVectorCreator>,
    AssignThrough<est_Kalman>,
    AssignThrough<ebs_ObjectCollection>,
    AssignThrough<evc_DispSimRelator>,
    AssignJetThrough<evc_Cue>,
    AssignJetThrough<evc_CueCollection>,
    AssignJetThrough<evc_CueImage>,
};

class RoundTripTest : public testing::TestWithParam<std::string> {
 protected:
  ebs_ObjectPtr Create() const { return ebs_ObjectPtr().create(ebs_classId(GetParam().c_str())); }

  // Throws unless all of the bytes make an object.
  ebs_ObjectPtr Read(const std::string& bytes, esm_IOType type) const {
    esm_InMemStream in(bytes, type);
    const ebs_ObjectPtr object = Create();
    object->read(in);
    if (in.isText()) in.skipWhiteSpace();
    if (!in.eof()) throw ert_Error("%i bytes are left over", in.remaining());
    return object;
  }

  bool IsReadable(const std::string& bytes, esm_IOType type) const {
    return test_support::ErrorOf([&] { Read(bytes, type); }) == "no error";
  }

  // Whether the bytes make an object that can also be written: some classes refuse to write
  // values that they read without a check.
  bool IsUsable(const std::string& bytes) const {
    return test_support::ErrorOf([&] {
             esm_OutMemStream out(esm_IO_ASCII);
             out << *Read(bytes, esm_IO_ASCII);
           }) == "no error";
  }

  // Keeps every change that the reader and writer accept, going backwards so that positions stay
  // valid.
  std::string Perturbed(std::string text) const {
    int step = 0;
    for (size_t position = text.size(); position-- > 0;) {
      const Change change = ChangeAt(text, position, 1 + step % 7);
      if (change.length == 0) continue;
      ++step;
      std::string changed = std::string(text).replace(position, change.length, change.replacement);
      if (IsUsable(changed)) text = changed;
    }
    return text;
  }

  // The text that the test starts from: the sample, or what a new object writes.
  std::string StartingText() const {
    const auto sample = RoundTripCases::Get().samples.find(GetParam());
    return TextOf(*(sample == RoundTripCases::Get().samples.end()
                        ? Create()
                        : Read(sample->second, esm_IO_ASCII)));
  }

  void ExpectRoundTrips(const std::string& startingText) const {
    // The first rewriting rounds numbers to the digits that text keeps.
    const ebs_ObjectPtr object = Read(TextOf(*Read(startingText, esm_IO_ASCII)), esm_IO_ASCII);
    const std::string text = TextOf(*object);
    const std::string binary = BinaryOf(*object);
    const std::pair<const char*, ebs_ObjectPtr> twins[] = {{"binary", Read(binary, esm_IO_BINARY)},
                                                           {"text", Read(text, esm_IO_ASCII)},
                                                           {"clone", object->clone()}};
    for (const auto& [route, twin] : twins) {
      EXPECT_EQ(TextOf(*twin), text) << "through " << route;
      EXPECT_TRUE(BinaryOf(*twin) == binary) << "the binary form differs through " << route;
    }

    // The end of the stream closes a string as its zero would, so the only cuts that can be read
    // fall into a string that ends the data, and they read as that string cut there.
    test_support::ForEachTruncation(binary, [&](const std::string& part) {
      if (!IsReadable(part, esm_IO_BINARY)) return;
      EXPECT_TRUE(BinaryOf(*Read(part, esm_IO_BINARY)) == part + '\0')
          << part.size() << " of " << binary.size();
    });
    test_support::ForEachTruncation(
        text, [&](const std::string& part) { IsReadable(part, esm_IO_ASCII); });

    // Damage inside the data must be read or refused, never followed out of bounds.
    for (const auto& [bytes, type] : {std::pair{binary, esm_IO_BINARY}, {text, esm_IO_ASCII}}) {
      // A lambda cannot capture a structured binding before C++20.
      test_support::ForEachBitFlip(
          bytes, [&, type = type](const std::string& damaged) { IsReadable(damaged, type); });
    }
  }
};

TEST_P(RoundTripTest, SurvivesBinaryTextAndCloningButNoTruncation) {
  EXPECT_EQ(Create()->className(), GetParam());
  const RoundTripCases& cases = RoundTripCases::Get();
  if (cases.exceptions.count(GetParam())) return;

  const test_support::WarningRecorder quiet;
  const std::string text = StartingText();
  for (const std::string& startingText : {text, Perturbed(text)}) {
    SCOPED_TRACE(startingText);
    ExpectRoundTrips(startingText);
  }
}

TEST_P(RoundTripTest, TakesWhatItIsAssignedThroughTheInterfaceOfItsFamily) {
  if (RoundTripCases::Get().exceptions.count(GetParam())) return;
  const test_support::WarningRecorder quiet;
  const std::string text = StartingText();
  const ebs_ObjectPtr target = Read(text, esm_IO_ASCII);
  const ebs_ObjectPtr source = Read(Perturbed(text), esm_IO_ASCII);
  for (const auto assign : kInterfaceAssignments) {
    if (!assign(*target, *source)) continue;
    EXPECT_EQ(TextOf(*target), TextOf(*source));
  }
}

// Assigns every new object of the interface's classes to every other through the interface, and
// the same through the class-checked assignment: both must take it alike or refuse it alike, a
// refusal leaving the target as it was.
template <class Interface>
void ExpectEveryPairAssignsThroughAsChecked(const std::vector<std::string>& names) {
  std::vector<std::string> family;
  for (const std::string& name : names) {
    if (dynamic_cast<Interface*>(ebs_ObjectPtr().create(ebs_classId(name.c_str())).get())) {
      family.push_back(name);
    }
  }
  const auto outcome = [](ebs_Object& target, const auto& assign) {
    const std::string before = TextOf(target);
    const std::string error = test_support::ErrorOf(assign);
    if (error != "no error") {
      EXPECT_EQ(TextOf(target), before) << error;
      return error;
    }
    return TextOf(target);
  };
  for (const std::string& targetName : family) {
    for (const std::string& sourceName : family) {
      if (targetName == sourceName) continue;
      SCOPED_TRACE(sourceName + " into " + targetName);
      const ebs_ObjectPtr source = ebs_ObjectPtr().create(ebs_classId(sourceName.c_str()));
      const ebs_ObjectPtr checked = ebs_ObjectPtr().create(ebs_classId(targetName.c_str()));
      const ebs_ObjectPtr through = ebs_ObjectPtr().create(ebs_classId(targetName.c_str()));
      const std::string expected = outcome(*checked, [&] { *checked = *source; });
      EXPECT_EQ(outcome(*through,
                        [&] {
                          *dynamic_cast<Interface*>(through.get()) =
                              *dynamic_cast<const Interface*>(source.get());
                        }),
                expected);
    }
  }
}

// The interfaces of kInterfaceAssignments.
TEST(RoundTripFamilies, AssignAnotherClassThroughTheirInterfaceAsTheClassCheckedAssignmentDoes) {
  const test_support::WarningRecorder quiet;
  const std::vector<std::string> names = CreatableClasses();
  ExpectEveryPairAssignsThroughAsChecked<ets_ScalarRelation>(names);
  ExpectEveryPairAssignsThroughAsChecked<ets_ScalarMap>(names);
  ExpectEveryPairAssignsThroughAsChecked<ets_ScalarOperator>(names);
  ExpectEveryPairAssignsThroughAsChecked<ets_FlagOperator>(names);
  ExpectEveryPairAssignsThroughAsChecked<ets_VectorMap>(names);
  ExpectEveryPairAssignsThroughAsChecked<vin_Int8Net>(names);
  ExpectEveryPairAssignsThroughAsChecked<vfs_SimNormer>(names);
  ExpectEveryPairAssignsThroughAsChecked<vde_Detector>(names);
  ExpectEveryPairAssignsThroughAsChecked<vde_LocalDetector>(names);
  ExpectEveryPairAssignsThroughAsChecked<eim_PreImage>(names);
  ExpectEveryPairAssignsThroughAsChecked<vfv_CueModel>(names);
  ExpectEveryPairAssignsThroughAsChecked<vfv_CueModelFvc>(names);
  ExpectEveryPairAssignsThroughAsChecked<egp_SpatialMap>(names);
  ExpectEveryPairAssignsThroughAsChecked<vlf_Tracer>(names);
  ExpectEveryPairAssignsThroughAsChecked<evc_PreCue>(names);
  ExpectEveryPairAssignsThroughAsChecked<evc_PreCueCreator>(names);
  ExpectEveryPairAssignsThroughAsChecked<vcv_FeatureVectorCreator>(names);
  ExpectEveryPairAssignsThroughAsChecked<vfr_FeatureVectorCreator>(names);
  ExpectEveryPairAssignsThroughAsChecked<est_Kalman>(names);
  ExpectEveryPairAssignsThroughAsChecked<ebs_ObjectCollection>(names);
  ExpectEveryPairAssignsThroughAsChecked<evc_DispSimRelator>(names);
  std::vector<std::string> jets;
  std::copy_if(names.begin(), names.end(), std::back_inserter(jets), IsJetClass);
  ExpectEveryPairAssignsThroughAsChecked<evc_Cue>(jets);
  ExpectEveryPairAssignsThroughAsChecked<evc_CueCollection>(jets);
  ExpectEveryPairAssignsThroughAsChecked<evc_CueImage>(jets);
}

INSTANTIATE_TEST_SUITE_P(Registry, RoundTripTest, testing::ValuesIn(CreatableClasses()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace pictor
