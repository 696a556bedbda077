#include "pictor/face_toolkit/vqc/cues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/vqc/template_codes.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

// The text of the error that the action throws, behind the class name of ert_Error.
template <class Action>
std::string ErrorOf(Action&& action) {
  const std::string error = test_support::ErrorOf(action);
  return error.rfind("ert_Error ", 0) == 0 ? error.substr(10) : error;
}

constexpr uint32_t kCueClass = 4337666;
constexpr uint32_t kAdvancedClass = 4337680;
constexpr uint32_t kOne = 0x3F800000;  // 1.0f

// A cue of 4-bit values 0, 1, ..., 15, 0, 1, ...
vqc_Cue NibbleCue(int32_t values) {
  vqc_Cue cue;
  cue.bitsE = 4;
  cue.packSizeE = 8;
  cue.setSize(values);
  for (int32_t k = 0; k < values; ++k) cue.dataWords()[k / 8] |= uint32_t(k % 16) << (4 * (k % 8));
  cue.formatIdE = 9;
  cue.invNormE = 0.25f;
  cue.imageStampE = 0xABCD1234;
  return cue;
}

std::vector<uint32_t> Exported(const evc_Cue& cue) {
  std::vector<uint32_t> words(cue.exportSize());
  EXPECT_EQ(cue.exportArr(words.data(), static_cast<int32_t>(words.size())),
            static_cast<int32_t>(words.size()));
  return words;
}

TEST(QuantisedCue, DefaultCueExportsTheElevenHeaderWords) {
  const std::vector<uint32_t> words = Exported(vqc_Cue());
  const uint32_t checksum = 0xFFFFFFFFu - (44 + kCueClass + kOne);
  EXPECT_EQ(words, (std::vector<uint32_t>{44, kCueClass, 0, 0, 0, 0, 0, kOne, 0, 0, checksum}));
  vqc_Cue read;
  read.invNormE = 3;
  EXPECT_EQ(read.importArr(words.data(), 11), 11);
  EXPECT_EQ(test_support::TextOf(read), test_support::TextOf(vqc_Cue()));
}

TEST(QuantisedCue, ExportsItsFieldsAndDataAndImportsThemBack) {
  const vqc_Cue cue = NibbleCue(20);
  const std::vector<uint32_t> words = Exported(cue);
  ASSERT_EQ(words.size(), 14u);
  EXPECT_EQ(words[0], 56u);
  EXPECT_EQ(words[3], 9u);
  EXPECT_EQ(words[4], 20u);
  EXPECT_EQ(words[5], 4u);
  EXPECT_EQ(words[6], 8u);
  EXPECT_EQ(words[7], 0x3E800000u);  // 0.25f
  EXPECT_EQ(words[8], 0xABCD1234u);
  EXPECT_EQ(words[9], 3u);
  EXPECT_EQ(words[11], 0x76543210u);
  EXPECT_EQ(words[12], 0xFEDCBA98u);
  EXPECT_EQ(words[13], 0x00003210u);
  EXPECT_TRUE(evc_checksumOk(words.data()));

  vqc_Cue read;
  read.importArr(words.data(), static_cast<int32_t>(words.size()));
  EXPECT_EQ(test_support::TextOf(read), test_support::TextOf(cue));
}

TEST(QuantisedCue, ExportIntoTooSmallABufferFails) {
  const vqc_Cue cue = NibbleCue(16);
  std::vector<uint32_t> words(12);
  EXPECT_EQ(
      ErrorOf([&] { cue.exportArr(words.data(), 12); }),
      "int32 vqc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\ninsufficient external "
      "cue-memory allocated\n52 bytes required\n48 bytes allocated\n");
}

TEST(QuantisedCue, ImportRefusesDamagedTemplatesAndKeepsTheCue) {
  const std::vector<uint32_t> good = Exported(NibbleCue(16));
  const auto resealed = [&](int32_t word, uint32_t value) {
    std::vector<uint32_t> words = good;
    words[word] = value;
    evc_sealChecksum(words.data(), static_cast<int32_t>(words.size()), vqc_kCueChecksumWord);
    return words;
  };
  std::vector<uint32_t> badSum = good;
  badSum[12] ^= 4;
  std::vector<uint32_t> shortHeader = {20, kCueClass, 0, 0, 0};
  evc_sealChecksum(shortHeader.data(), 5, 4);
  struct Case {
    std::vector<uint32_t> words;
    int32_t size;
    const char* error;
  } cases[] = {
      {good, 12, "Corrupt data"},
      {good, 0, "Corrupt data"},
      {badSum, 13, "Checksum error"},
      {resealed(1, kAdvancedClass), 13, "Format Error (Different object associated)"},
      {resealed(2, 1), 13, "Format Error (Unsupported export format number)"},
      // The data-size word must fit the template, or the copy would read past it.
      {resealed(9, 3), 13, "3 data words announced, 2 present"},
      {resealed(9, 0x80000000u), 13, "2147483648 data words announced, 2 present"},
      {shortHeader, 5, "Corrupt data"},
  };
  for (const Case& c : cases) {
    vqc_Cue cue = NibbleCue(8);
    const std::string before = test_support::TextOf(cue);
    EXPECT_EQ(
        ErrorOf([&] { cue.importArr(c.words.data(), c.size); }),
        std::string("int32 vqc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\n") + c.error);
    EXPECT_EQ(test_support::TextOf(cue), before);
  }
}

TEST(QuantisedCue, StreamsItsSevenFields) {
  const vqc_Cue cue = NibbleCue(8);
  const std::string text = test_support::TextOf(cue);
  EXPECT_NE(text.find("1.00\nsize =      8\nbits =      4\npack size = 8\ndata =      "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("format id = 9\ninv norm =  0.25\nimage stamp = 2882343476\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vqc_Cue>(text)), text);
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vqc_Cue>(test_support::BinaryOf(cue))), text);
}

TEST(AdvancedCue, ConvertsANibbleCueIntoASealedTemplate) {
  const vqc_Cue cue = NibbleCue(16);
  const vqc_AdvancedCue advanced(cue);
  ASSERT_EQ(advanced.wordCount(), 13);
  const uint32_t* w = advanced.words();
  EXPECT_EQ(w[0], 52u);
  EXPECT_EQ(w[1], kAdvancedClass);
  EXPECT_EQ(w[3], 9u);
  EXPECT_EQ(w[6], 0xF0000000u);
  EXPECT_EQ(w[7], 16u);
  EXPECT_EQ(w[8], 0x3E800000u);
  EXPECT_EQ(w[9], 0u);
  EXPECT_EQ(w[10], 0u);
  EXPECT_EQ(w[11], 0x76543210u);
  EXPECT_EQ(w[12], 0xFEDCBA98u);
  EXPECT_EQ(advanced.score(), -1.0f);
  EXPECT_EQ(advanced.formatId(), 9);
  EXPECT_TRUE(evc_checksumOk(w));
  EXPECT_EQ(vqc_hammingTest(w, 13, 4, 5), vqc_kHammingIntact);
  EXPECT_NE(w[4], 0u);
  EXPECT_EQ(w[4] + w[5], 0u);
}

TEST(AdvancedCue, ConversionNeedsFourBitValues) {
  vqc_Cue cue = NibbleCue(16);
  cue.bitsE = 2;
  vqc_AdvancedCue advanced(NibbleCue(8));
  EXPECT_EQ(ErrorOf([&] { advanced = cue; }),
            "ebs_Object& vqc_AdvancedCue::operator=( const ebs_Object& objectA ):\ncueL.bits() == "
            "2, 4 expected");
  EXPECT_EQ(advanced.wordCount(), 12);
  EXPECT_EQ(ErrorOf([&] { advanced = NibbleCue(12); }),
            "void vqc_AdvancedCue::alloc( int32 cueSizeA ):\ncueSizeA (12) must be mutiple of 8");
  EXPECT_EQ(advanced.wordCount(), 12);
  // A cue whose data is shorter than its size claims is not read past its end; nor is a negative
  // size allocated.
  vqc_Cue shortened = NibbleCue(16);
  shortened.dataE.size(1, true);
  EXPECT_EQ(ErrorOf([&] { advanced = shortened; }),
            "ebs_Object& vqc_AdvancedCue::operator=( const ebs_Object& objectA ):\n16 values but 1 "
            "data words");
  EXPECT_EQ(ErrorOf([&] { advanced.alloc(-8); }),
            "void vqc_AdvancedCue::alloc( int32 cueSizeA ):\ncueSizeA (-8) must be mutiple of 8");
  EXPECT_EQ(advanced.wordCount(), 12);
  EXPECT_TOOLKIT_ERROR(advanced = ebs_IntArr(),
                       "cannot convert class 'ebs_IntArr&' into "
                       "'vqc_AdvancedCue&'");
}

// Setting the score reseals: the stored template stays intact.
TEST(AdvancedCue, SettingTheScoreKeepsTheTemplateSealed) {
  vqc_AdvancedCue advanced(NibbleCue(16));
  advanced.score(0.5f);
  EXPECT_EQ(advanced.words()[6], 134217728u);
  EXPECT_EQ(advanced.score(), 0.5f);
  EXPECT_NO_THROW(advanced.checkConsistency());

  // A damaged template is refused rather than sealed over.
  advanced.words()[12] ^= 0x100;
  EXPECT_EQ(ErrorOf([&] { advanced.score(0.25f); }),
            "void vqc_AdvancedCue::checkConsistency() const:\nCorrectable parity error.");
  EXPECT_EQ(advanced.words()[6], 134217728u);
}

TEST(AdvancedCue, EmptyAnswersAsACueWithoutTemplateAndANewOneIsSealed) {
  vqc_AdvancedCue empty;
  EXPECT_EQ(empty.formatId(), -1);
  EXPECT_EQ(empty.score(), -1.0f);
  vqc_AdvancedCue made;
  made.alloc(16);
  EXPECT_EQ(made.words()[6], 0xF0000000u);
  EXPECT_NO_THROW(made.checkConsistency());

  vqc_Cue unpacked;
  EXPECT_EQ(ErrorOf([&] { unpacked.setSize(3); }),
            "void vqc_Cue::setSize( int32 sizeA ):\n3 values cannot be packed 0 a word");
  unpacked.packSizeE = 8;
  EXPECT_EQ(ErrorOf([&] { unpacked.setSize(-1); }),
            "void vqc_Cue::setSize( int32 sizeA ):\n-1 values cannot be packed 8 a word");
}

TEST(AdvancedCue, ConsistencyChecksInTheirOrder) {
  const vqc_AdvancedCue sealed(NibbleCue(16));
  const auto damaged = [&](auto change) {
    vqc_AdvancedCue cue = sealed;
    change(cue.words());
    return ErrorOf([&] { cue.checkConsistency(); });
  };
  const auto resealed = [&](int32_t word, uint32_t value) {
    return damaged([&](uint32_t* w) {
      w[word] = value;
      vqc_checksumSetup(w, 13, 2);
      vqc_hammingSetup(w, 13, 4, 5);
    });
  };
  const std::string signature = "void vqc_AdvancedCue::checkConsistency() const:\n";
  EXPECT_EQ(ErrorOf([] { vqc_AdvancedCue().checkConsistency(); }), signature + "cue is empty");
  EXPECT_EQ(damaged([](uint32_t* w) { w[11] ^= 1; }), signature + "Correctable parity error.");
  EXPECT_EQ(damaged([](uint32_t* w) { w[11] ^= 3; }), signature + "Double parity error.");
  // Three flips whose positions point past the end: words 8 ^ 3 ^ 6 = 13.
  EXPECT_EQ(damaged([](uint32_t* w) {
              w[3] ^= 1;
              w[6] ^= 1;
              w[8] ^= 1;
            }),
            signature + "Hamming test error code '3'");
  EXPECT_EQ(damaged([](uint32_t* w) {
              w[11] += 1;
              vqc_hammingSetup(w, 13, 4, 5);
            }),
            signature + "Checksum error.");
  EXPECT_EQ(resealed(0, 56), signature + "Incorrect total size. (52 vs. 56)");
  EXPECT_EQ(resealed(7, 24), signature + "Inconsistent size values.");
  EXPECT_EQ(sealed.exportSize(), 13);
  EXPECT_EQ(vqc_AdvancedCue().exportSize(), 0);
}

TEST(AdvancedCue, ImportTakesTheTemplateAndChecksIt) {
  const vqc_AdvancedCue sealed(NibbleCue(24));
  std::vector<uint32_t> words = Exported(sealed);
  vqc_AdvancedCue read;
  EXPECT_EQ(read.importArr(words.data(), 20), 14);
  EXPECT_EQ(test_support::TextOf(read), test_support::TextOf(sealed));
  EXPECT_EQ(ErrorOf([&] { read.importArr(words.data(), 13); }),
            "int32 vqc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\nCorrupt data");
  words[13] ^= 1 << 7;
  EXPECT_TOOLKIT_ERROR(read.importArr(words.data(), 14), "Correctable parity error.");
  std::vector<uint32_t> small(2);
  EXPECT_TOOLKIT_ERROR(sealed.exportArr(small.data(), 2), "56 bytes required\n8 bytes allocated");
}

TEST(AdvancedCue, StreamsTheTemplateInBraces) {
  const vqc_AdvancedCue sealed(NibbleCue(8));
  const std::string text = test_support::TextOf(sealed);
  EXPECT_NE(text.find(" 1.00\n{\n\tdata = ebs_IntArr size = 12 ( 48, 4337680, "), std::string::npos)
      << text;
  EXPECT_NE(text.find(", 0, 0, 1985229328 )\n}\n"), std::string::npos) << text;
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vqc_AdvancedCue>(text)), text);
  EXPECT_EQ(
      test_support::TextOf(test_support::Parse<vqc_AdvancedCue>(test_support::BinaryOf(sealed))),
      text);
  vqc_AdvancedCue cleared = sealed;
  cleared.clear();
  EXPECT_EQ(cleared.wordCount(), 0);
  EXPECT_EQ(cleared.formatId(), -1);
}

}  // namespace
}  // namespace pictor
