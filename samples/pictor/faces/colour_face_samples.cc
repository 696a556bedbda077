#include "samples/pictor/faces/colour_face_samples.h"

#include <string>

#include "samples/pictor/faces/face_samples.h"

namespace samples {
namespace {

// A frontal face, one pixel of translation tolerance (a scan step of 2), luma and chroma windows.
constexpr const char* kSpecs = R"(vcf_Specs 1.00
tilt = 0 pan = 0 roll = 0 tilt dev = 10 pan dev = 10 roll dev = 15
trans dev = 1 scale dev = 0.1 color format = vcf_YUV0
)";

// Bins of a quarter standard deviation of cell contrast, bin 8 for none. The first table answers
// 256 for a left (or upper) cell brighter by one deviation, the second for a darker one; anything
// else answers -2048, which no earlier stage can make up for.
constexpr const char* kBrightFirst =
    "act arr = (-128,-128,-128,-128,-128,-128,-128,-128,-128,-128,-128,-128,16,16,16,16)\n"
    "act shift = 20\n";
constexpr const char* kDarkFirst =
    "act arr = (16,16,16,16,16,-128,-128,-128,-128,-128,-128,-128,-128,-128,-128,-128)\n"
    "act shift = 20\n";

// Arg weights of 4096 / cell area give four bins per standard deviation.
std::string EyeAtoms() {
  return std::string(
             "x = 5 y = 7 w = 5 h = 4 shape = 0 color = 0\n"
             "arg offset = 134217728 arg weight = 205\n") +
         kDarkFirst +
         "\n"
         "x = 10 y = 7 w = 5 h = 4 shape = 0 color = 0\n"
         "arg offset = 134217728 arg weight = 205\n" +
         kBrightFirst + "\n";
}

std::string MouthAtoms() {
  return std::string(
             "x = 8 y = 15 w = 8 h = 2 shape = 3 color = 0\n"
             "arg offset = 134217728 arg weight = 256\n") +
         kBrightFirst +
         "\n"
         "x = 8 y = 17 w = 8 h = 2 shape = 3 color = 0\n"
         "arg offset = 134217728 arg weight = 256\n" +
         kDarkFirst + "\n";
}

// A cascade of one atom per stage; stage k asks 256 k - 128 of activity.
std::string Feature(int stages, const std::string& atoms) {
  std::string sizes, thresholds;
  for (int i = 0; i < stages; ++i) {
    sizes += std::string(i ? ", " : "") + "1";
    thresholds += std::string(i ? ", " : "") + std::to_string(256 * i + 128);
  }
  const std::string count = std::to_string(stages);
  return "vcf_RectFeature 1.00\n"
         "patch width =    24\n"
         "patch height =   24\n"
         "inv area =       0.0017361111\n"
         "min variance =   100\n"
         "stage size arr = ebs_ShortArr size = " +
         count + " ( " + sizes +
         " )\n"
         "rej thr arr =    ebs_FloatArr size = " +
         count + " ( " + thresholds +
         " )\n"
         "fpr arr =        ebs_FloatArr size = 0 ( )\n"
         "specs =          " +
         kSpecs + "active stages =  " + count + "\n" + atoms;
}

std::string Channels(const std::string& feature) {
  return "vcf_ChannelArr 1.00\nfeature list = ebs_ObjectList\nebs_ObjectRef to " + feature +
         "end_of_list\n";
}

}  // namespace

const char* SampleColourDetectorText() {
  static const std::string text = std::string(R"(vcf_PrecisionDetector 1.01
patch size =            ( 24, 24 )
min distance =          10
max distance =          40
min roll =              -45
max roll =              45
internal sensitivity =  0
external sensitivity =  0
min variance =          100
scale step =            1.1
border width =          0
border height =         0
split size =            200
downscale exp =         1
border softening =      0.5
overlap thr =           0.25
outlier roll dev =      20
outlier log scale dev = 0.3
outlier center dev =    0.3
ref graph =             ebs_ObjectRef to )") +
                                  SampleEyeGraphText() +
                                  "ref distance =          10\n"
                                  "pre channels =          " +
                                  Channels(Feature(2, EyeAtoms())) + "main channels =         " +
                                  Channels(Feature(4, EyeAtoms() + MouthAtoms())) +
                                  R"(pan map =               ebs_ObjectRef to NULL
tilt map =              ebs_ObjectRef to NULL
max objects =           -1
detections per object = 210
)";
  return text.c_str();
}

}  // namespace samples
