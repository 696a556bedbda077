// A module file must read the same whichever compiler built the library: the GCC and the clang
// builds both run this test against the same stored bytes, so each reads what the other wrote and
// writes it again unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/vtk/module.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/vtk/vtk_error_of.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

// The binary form of the sample finder module, in hex, as the GCC build writes it.
constexpr const char* kStoredFinder =
    "000301104000c90000000000000001680000000003170000000100030dc041006a000000ffffffffffffffff0000"
    "803f000080bfcdcc8c3f0000803e06000000080000000003170000000100030e70000065000000000000030d1000"
    "000000803f0000000000000000000000000000803f0000000000000000000000000000803f0200000000030f7000"
    "0000000000000000800000e04000001041000000000000030f700000010000000000008000008841000010410000"
    "0000000000000000000000010000000100000000031700000001000309c041006500000018000000180000001000"
    "000000030d00000020000000b900bd001d012101b400b80018011c01b900bd001d012101be00c200220126014d01"
    "55017f018701b101b901e301eb01fc0104022e023602b101b901e301eb0100030d00000004000000020002000200"
    "0200000307000000080000000000803e000080be0000803e000080be0000803e000080be0000803e000080be0003"
    "0700000004000000000000000000000000000000000000000003070000004000000000007ac400007ac400007ac4"
    "00007ac400007ac400007ac4000020410000a0410000f04100002042000048420000704200008c420000a0420000"
    "b4420000c84200007ac400007ac400007ac400007ac400007ac400007ac4000020410000a0410000f04100002042"
    "000048420000704200008c420000a0420000b4420000c84200007ac400007ac400007ac400007ac400007ac40000"
    "7ac4000020410000a0410000f04100002042000048420000704200008c420000a0420000b4420000c84200007ac4"
    "00007ac400007ac400007ac400007ac400007ac4000020410000a0410000f0410000204200004842000070420000"
    "8c420000a0420000b4420000c84200030700000004000000000000000000000000000000000000000000803f0000"
    "00000000803f000000000000002041000000000000b44100000000000000031a1000000000000000000000000000"
    "0000000000";

// The same module with its detector stored as version 1.07 and its feature as 1.02, forms that
// are no longer read.
constexpr const char* kStoredFinderOf107 =
    "000301104000c90000000000000001680000000003170000000100030dc041006b000000ffffffffffffffff000080"
    "3f000080bfcdcc8c3f0000803e06000000080000000003170000000100030e70000065000000000000030d10000000"
    "00803f0000000000000000000000000000803f0000000000000000000000000000803f0200000000030f7000000000"
    "0000000000800000e04000001041000000000000030f70000001000000000000800000884100001041000000000000"
    "00000000000000010000000100000000031700000001000309c041006600000018000000180000001000000000030d"
    "00000020000000b900bd001d012101b400b80018011c01b900bd001d012101be00c200220126014d0155017f018701"
    "b101b901e301eb01fc0104022e023602b101b901e301eb0100030d0000000400000002000200020002000003070000"
    "00080000000000803e000080be0000803e000080be0000803e000080be0000803e000080be00030700000004000000"
    "000000000000000000000000000000000003070000004000000000007ac400007ac400007ac400007ac400007ac400"
    "007ac4000020410000a0410000f04100002042000048420000704200008c420000a0420000b4420000c84200007ac4"
    "00007ac400007ac400007ac400007ac400007ac4000020410000a0410000f04100002042000048420000704200008c"
    "420000a0420000b4420000c84200007ac400007ac400007ac400007ac400007ac400007ac4000020410000a0410000"
    "f04100002042000048420000704200008c420000a0420000b4420000c84200007ac400007ac400007ac400007ac400"
    "007ac400007ac4000020410000a0410000f04100002042000048420000704200008c420000a0420000b4420000c842"
    "00030700000004000000000000000000000000000000000000000000803f000000000000803f000000000000000020"
    "4100000000000000000000b44100000000000000031a10000000000000000000000000000000000000";

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : bytes) {
    hex += kDigits[static_cast<uint8_t>(byte) >> 4];
    hex += kDigits[static_cast<uint8_t>(byte) & 15];
  }
  return hex;
}

// The writer ends some lines, such as class headers, in a blank that hand-written text lacks.
std::string WithoutTrailingBlanks(const std::string& text) {
  std::string trimmed;
  for (const char c : text) {
    if (c == '\n') {
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    }
    trimmed += c;
  }
  return trimmed;
}

TEST(StoredModule, WritesTheStoredFinderAgainInBothForms) {
  const std::string text = samples::SampleFaceFinderText();
  const std::string binary = FromHex(kStoredFinder);
  for (const std::string* stored : {&text, &binary}) {
    vtk_GeneralModule finder;
    ASSERT_EQ(VtkErrorOf([&] { finder.read(stored->data(), stored->size()); }), "no error");
    EXPECT_EQ(WithoutTrailingBlanks(test_support::TextOf(finder.module())), text);
    EXPECT_EQ(ToHex(test_support::BinaryOf(finder.module())), kStoredFinder);
  }
}

// A module whose detector is stored in a later form is refused, however little it holds beyond
// the current one.
TEST(StoredModule, RefusesTheFinderOfALaterForm) {
  const std::string binary = FromHex(kStoredFinderOf107);
  vtk_GeneralModule finder;
  EXPECT_THAT(VtkErrorOf([&] { finder.read(binary.data(), binary.size()); }),
              ::testing::HasSubstr("class 'vpf_SatDetector'\nversion number '107' of stream data "
                                   "is newer than version number '106' of class"));
}

}  // namespace
}  // namespace pictor
