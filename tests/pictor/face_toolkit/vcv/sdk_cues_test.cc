#include "pictor/face_toolkit/vcv/sdk_cues.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "pictor/face_toolkit/evc/std_relators.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

ebs_ByteArr Body(int32_t bytes) {
  ebs_ByteArr body(bytes);
  for (int32_t i = 0; i < bytes; ++i) body[i] = static_cast<uint8_t>(0xA0 + i);
  return body;
}

uint32_t Sum(const ebs_IntArr& words) {
  return std::accumulate(words.begin(), words.end(), 0u,
                         [](uint32_t sum, int32_t word) { return sum + uint32_t(word); });
}

vcv_SdkCue CueOf(const ebs_IntArr& words) {
  vcv_SdkCue cue;
  cue.create(words.data(), true);
  return cue;
}

TEST(SdkTemplateTest, HeadersSizesPaddingAndChecksum) {
  const ebs_IntArr empty = vcv_sdkTemplate(7, Body(0), false);
  ASSERT_EQ(empty.size(), 5);
  EXPECT_EQ(empty[0], 20);
  EXPECT_EQ(uint32_t(empty[1]), 0x0042E008u);
  EXPECT_EQ(empty[2], 7);
  EXPECT_EQ(empty[3], 0);
  EXPECT_EQ(Sum(empty), 0xFFFFFFFFu);

  const ebs_IntArr five = vcv_sdkTemplate(7, Body(5), false);
  ASSERT_EQ(five.size(), 7);
  EXPECT_EQ(five[0], 28);
  EXPECT_EQ(five[3], 5);
  const auto* bytes = reinterpret_cast<const uint8_t*>(five.data() + 5);
  EXPECT_EQ(bytes[4], 0xA4);
  EXPECT_EQ(bytes[5] | bytes[6] | bytes[7], 0);
  EXPECT_EQ(Sum(five), 0xFFFFFFFFu);
  EXPECT_TRUE(evc_checksumOk(reinterpret_cast<const uint32_t*>(five.data())));

  const ebs_IntArr compact = vcv_sdkTemplate(9, Body(8), true);
  ASSERT_EQ(compact.size(), 5);
  EXPECT_EQ(compact[0], 20);
  EXPECT_EQ(compact[1], 9);
  EXPECT_EQ(Sum(compact), 0xFFFFFFFFu);
}

TEST(SdkCueTest, OwnsOrBorrowsItsWords) {
  const ebs_IntArr words = vcv_sdkTemplate(7, Body(5), false);
  vcv_SdkCue borrowed;
  borrowed.create(words.data(), false);
  EXPECT_TRUE(borrowed.dataE.empty());
  EXPECT_EQ(borrowed.exportSize(), 7);
  EXPECT_EQ(borrowed.formatId(), 5);
  // An assignment always copies.
  vcv_SdkCue copy;
  copy = borrowed;
  EXPECT_EQ(copy.dataE.size(), 7);
  EXPECT_NE(copy.words(), borrowed.words());
  const vcv_SdkCue constructed(copy);
  EXPECT_EQ(constructed.words(), reinterpret_cast<const uint32_t*>(constructed.dataE.data()));
  EXPECT_EQ(constructed.exportSize(), 7);
  const vcv_SdkCue cloned(*ebs_ObjectPtr(borrowed.clone()));
  EXPECT_EQ(cloned.exportSize(), 7);
  EXPECT_FALSE(cloned.dataE.empty());

  std::vector<uint32_t> out(7, 0xDEAD);
  EXPECT_EQ(copy.exportArr(out.data(), 6), -1);
  EXPECT_EQ(out[0], 0xDEADu);
  EXPECT_EQ(copy.exportArr(out.data(), 7), 7);
  EXPECT_EQ(out[0], 28u);
  vcv_SdkCue imported;
  EXPECT_EQ(imported.importArr(out.data(), 6), -1);
  EXPECT_EQ(imported.exportSize(), 0);
  EXPECT_EQ(imported.formatId(), -1);
  EXPECT_EQ(imported.importArr(out.data(), 7), 7);
  EXPECT_EQ(imported.dataE, copy.dataE);

  ebs_IntArr damaged = words;
  damaged[5] ^= 1;
  vcv_SdkCue refused;
  EXPECT_TOOLKIT_ERROR(refused.create(damaged.data(), true),
                       "void vcv_SdkCue::create( const void* dataPtrA, bool copyA ):\nconsistency "
                       "check failed\n");
  EXPECT_EQ(refused.exportSize(), 0);
  vcv_SdkCue borrowedDamage;
  borrowedDamage.create(damaged.data(), false);
  vcv_SdkCue target = copy;
  // A refused template leaves the target as it was.
  EXPECT_TOOLKIT_ERROR(target = borrowedDamage, "consistency check failed");
  EXPECT_EQ(target.dataE, words);
  EXPECT_EQ(target.words(), reinterpret_cast<const uint32_t*>(target.dataE.data()));

  // From a view of a template, and back from the text.
  vcv_SdkCue viewed;
  viewed =
      static_cast<const ebs_Object&>(evc_ExtCue(reinterpret_cast<const uint32_t*>(words.data())));
  EXPECT_EQ(viewed.dataE, words);
  const std::string text = TextOf(viewed);
  EXPECT_EQ(text.find("vcv_SdkCue 1.00\n{\n\tdata = ebs_IntArr"), 0u) << text;
  EXPECT_EQ(Parse<vcv_SdkCue>(text).exportSize(), 7);
  EXPECT_TOOLKIT_ERROR(
      Parse<vcv_SdkCue>("vcv_SdkCue 1.00\n{\ndata = ebs_IntArr size = 2 ( 400, 1 )\n}\n"),
      "a template of 2 words claims 400 bytes");
}

// Answers the sum of the two bodies' first bytes and remembers what it was given.
struct PlugIn {
  uint32_t id = 0;
  int32_t bytes1 = 0;
  int32_t bytes2 = 0;

  static float Sim(void* context, uint32_t id, const void* body1, int32_t bytes1, const void* body2,
                   int32_t bytes2) {
    auto& self = *static_cast<PlugIn*>(context);
    self = {id, bytes1, bytes2};
    return float(*static_cast<const uint8_t*>(body1) + *static_cast<const uint8_t*>(body2));
  }
  static uint32_t Aux(void*, uint32_t first, uint32_t second) { return first * second; }
};

TEST(RelatorPluginRelatorTest, ChecksHeadersAndHandsOverTheBodies) {
  PlugIn plugIn;
  vcv_RelatorPluginRelator relator;
  const vcv_SdkCue a = CueOf(vcv_sdkTemplate(7, Body(5), false));
  const vcv_SdkCue b = CueOf(vcv_sdkTemplate(7, Body(3), false));
  EXPECT_TRUE(relator.lacksParent());
  EXPECT_TOOLKIT_ERROR(relator.sim(a, b), "This plugin has no connection to a parent");

  vcv_RelatorPluginRelator parent;
  parent.connect(&plugIn, PlugIn::Sim, PlugIn::Aux);
  relator.setParent(&parent);
  EXPECT_FALSE(relator.lacksParent());
  EXPECT_EQ(relator.sim(a, b), float(0xA0 + 0xA0));
  EXPECT_EQ(plugIn.id, 7u);
  EXPECT_EQ(plugIn.bytes1, 5);
  EXPECT_EQ(plugIn.bytes2, 3);
  EXPECT_EQ(relator.auxQuery(6, 7), 42u);
  // Arguments and answer are 32-bit words on every machine.
  EXPECT_EQ(relator.auxQuery(0x10000, 0x10001), 0x10000u);
  EXPECT_TOOLKIT_ERROR(relator.setParent(nullptr), "objectPtrA == NULL");
  EXPECT_TOOLKIT_ERROR(relator.setParent(&a), "object is 'vcv_SdkCue' but must be");

  const vcv_SdkCue compact1 = CueOf(vcv_sdkTemplate(0x1234, Body(8), true));
  const vcv_SdkCue compact2 = CueOf(vcv_sdkTemplate(0x1299, Body(12), true));
  EXPECT_TOOLKIT_ERROR(relator.sim(compact1, compact2), "Cue relates to different object");
  relator.compactHeaderE = true;
  EXPECT_TOOLKIT_ERROR(relator.sim(compact1, compact2),
                       "Cues are not comparable. Cue IDs differ (4660 vs. 4761)");
  relator.idMaskE = 0xFFFFFF00;
  EXPECT_EQ(relator.sim(compact1, compact2), float(0xA0 + 0xA0));
  EXPECT_EQ(plugIn.bytes1, 8);
  EXPECT_EQ(plugIn.bytes2, 12);
  EXPECT_TOOLKIT_ERROR(relator.sim(a, b), "Template id (4382728) appears to be incorrect.");

  EXPECT_TOOLKIT_ERROR(relator.sim(a, evc_ExtCue()), "incorrect cue (vcv_SdkCue, evc_ExtCue)");
}

TEST(RelatorPluginRelatorTest, LengthsInsideATemplateAreBounded) {
  PlugIn plugIn;
  vcv_RelatorPluginRelator relator;
  relator.connect(&plugIn, PlugIn::Sim, PlugIn::Aux);
  const ebs_IntArr good = vcv_sdkTemplate(7, Body(4), false);
  const auto* words = reinterpret_cast<const uint32_t*>(good.data());
  const char* const kSize = "Corrupt cue data (size mismatch)";
  EXPECT_TOOLKIT_ERROR(relator.sim(words, 1, words, 1), "Incorrect cue formet");
  EXPECT_TOOLKIT_ERROR(relator.sim(words, 5, words, 6), kSize);
  EXPECT_TOOLKIT_ERROR(relator.sim(words, 2, words, 6), kSize);
  ebs_IntArr longBody = good;
  longBody[3] = 400;
  EXPECT_TOOLKIT_ERROR(relator.sim(words, 6, reinterpret_cast<const uint32_t*>(longBody.data()), 6),
                       "cue 2 body size exceeds allocated size");
  ebs_IntArr tiny = good;
  tiny[0] = 4;
  EXPECT_TOOLKIT_ERROR(relator.sim(reinterpret_cast<const uint32_t*>(tiny.data()), 6, words, 6),
                       kSize);
  relator.compactHeaderE = true;
  EXPECT_TOOLKIT_ERROR(relator.sim(reinterpret_cast<const uint32_t*>(tiny.data()), 6, words, 6),
                       kSize);

  // A compact size word of 15 bytes claims three body bytes beyond a three-word array.
  ebs_IntArr ragged = vcv_sdkTemplate(7, Body(0), true);
  ragged[0] = 15;
  const auto* raggedWords = reinterpret_cast<const uint32_t*>(ragged.data());
  EXPECT_TOOLKIT_ERROR(relator.sim(raggedWords, 3, raggedWords, 3), kSize);
  const ebs_IntArr compact = vcv_sdkTemplate(7, Body(8), true);
  const auto* compactWords = reinterpret_cast<const uint32_t*>(compact.data());
  EXPECT_EQ(relator.sim(compactWords, 5, compactWords, 5), float(0xA0 + 0xA0));
  EXPECT_EQ(plugIn.bytes1, 8);
}

// What has no words, function or inner relator to follow is answered or refused, not read.
TEST(SdkCueTest, MissingPartsAreRefusedNotFollowed) {
  vcv_SdkCue bodiless;
  const ebs_IntArr compact = vcv_sdkTemplate(7, Body(0), true);
  ASSERT_EQ(bodiless.importArr(reinterpret_cast<const uint32_t*>(compact.data()), 3), 3);
  EXPECT_EQ(bodiless.formatId(), -1);
  EXPECT_EQ(bodiless.importArr(nullptr, 0), -1);

  const vcv_SdkCue empty;
  vcv_SdkCue copy = CueOf(vcv_sdkTemplate(7, Body(5), false));
  copy = empty;
  EXPECT_EQ(copy.exportSize(), 0);
  EXPECT_EQ(copy.words(), nullptr);

  PlugIn plugIn;
  vcv_RelatorPluginRelator halfConnected;
  halfConnected.connect(&plugIn, nullptr, nullptr);
  const vcv_SdkCue a = CueOf(vcv_sdkTemplate(7, Body(5), false));
  EXPECT_TOOLKIT_ERROR(halfConnected.sim(a, a),
                       "This plugin has no connection to a parent implementation.");
  EXPECT_TOOLKIT_ERROR(halfConnected.auxQuery(1, 2),
                       "This plugin has no connection to a parent implementation.");
  const vcv_SdkCueRelator hollow;
  EXPECT_TOOLKIT_ERROR(hollow.sim(a, a), "no inner relator");
}

TEST(SdkCueRelatorTest, TakesOnlySdkCuesAndPassesOnTheRest) {
  PlugIn plugIn;
  vcv_RelatorPluginRelator plugInRelator;
  plugInRelator.connect(&plugIn, PlugIn::Sim, PlugIn::Aux);
  vcv_SdkCueRelator relator;
  EXPECT_FALSE(relator.lacksParent());
  relator = static_cast<const ebs_Object&>(plugInRelator);
  const vcv_SdkCue a = CueOf(vcv_sdkTemplate(7, Body(5), false));
  EXPECT_EQ(relator.sim(a, a), float(2 * 0xA0));
  EXPECT_EQ(relator.auxQuery(2, 3), 6u);
  EXPECT_FALSE(relator.lacksParent());
  EXPECT_TRUE(relator.cue1ClassOk(vcv_SdkCue::staticClassId()));
  EXPECT_FALSE(relator.cue2ClassOk(evc_ExtCue::staticClassId()));
  EXPECT_TOOLKIT_ERROR(relator.imageStamp(evc_ExtCue()),
                       "uint32 vcv_SdkCueRelator::imageStamp( const evc_Cue& cueA ) "
                       "const:\nincorrect cue (evc_ExtCue)");

  EXPECT_TOOLKIT_ERROR(relator = static_cast<const ebs_Object&>(evc_ExtRelator()),
                       "evc_ExtRelator::relL.simRelatorPtrE == NULL");
  evc_ExtRelator external;
  external.simRelatorPtrE = &plugInRelator;
  relator = static_cast<const ebs_Object&>(external);
  EXPECT_EQ(relator.sim(a, a), float(2 * 0xA0));
  EXPECT_TOOLKIT_ERROR(relator = static_cast<const ebs_Object&>(a),
                       "ebs_Object& vcv_SdkCueRelator::operator=( const ebs_Object& objectA "
                       "):\n:cannot convert class 'vcv_SdkCue&' into 'vcv_SdkCueRelator&'");
}

}  // namespace
}  // namespace pictor
