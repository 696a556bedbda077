#include "pictor/face_toolkit/evc/templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pictor/face_toolkit/evc/compact_cue.h"
#include "pictor/face_toolkit/evc/cue_collection.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

evc_CompactCue Compact(unsigned seed) {
  std::mt19937 random(seed);
  evc_FloatCue cue;
  cue.vecE.size(32);
  for (float& value : cue.vecE) value = random() % 2001 / 1000.0f - 1;
  evc_CompactCue compact;
  compact.create(cue, 8);
  return compact;
}

std::vector<uint32_t> Exported(const evc_Cue& cue) {
  std::vector<uint32_t> words(cue.exportSize());
  EXPECT_EQ(cue.exportArr(words.data(), words.size()), int(words.size()));
  return words;
}

TEST(TemplatesTest, ExportedTemplatesAreIntactAndCompare) {
  const std::vector<uint32_t> one = Exported(Compact(1));
  const std::vector<uint32_t> two = Exported(Compact(2));
  EXPECT_TRUE(evc_checksumOk(one.data()));
  EXPECT_EQ(evc_wordCount(one.data()), int(one.size()));
  const float self = evc_sim2(one.data(), one.data());
  const float other = evc_sim2(one.data(), two.data());
  // The words compare as the cues do.
  EXPECT_FLOAT_EQ(self, Compact(1).sim(Compact(1)));
  EXPECT_FLOAT_EQ(other, Compact(1).sim(Compact(2)));

  // An array counts with its best member.
  evc_CueArr arr;
  arr.arrE.append(ebs_ObjectRef(Compact(2)));
  arr.arrE.append(ebs_ObjectRef(Compact(1)));
  const std::vector<uint32_t> both = Exported(arr);
  EXPECT_TRUE(evc_checksumOk(both.data()));
  EXPECT_FLOAT_EQ(evc_sim(one.data(), one.size(), both.data(), both.size()), std::max(self, other));
}

TEST(TemplatesTest, DamagedTemplatesAreRefused) {
  const std::vector<uint32_t> one = Exported(Compact(1));
  evc_CueArr arr;
  arr.arrE.append(ebs_ObjectRef(Compact(2)));
  const std::vector<uint32_t> both = Exported(arr);

  std::vector<uint32_t> flipped = one;
  flipped[3] ^= 4;
  EXPECT_FALSE(evc_checksumOk(flipped.data()));
  EXPECT_FALSE(evc_checksumOk(nullptr));

  // An embedded size of 0 would never advance, and one past the end would read beyond it.
  for (const uint32_t embeddedBytes : {0u, 4u, uint32_t(both.size() * 4 + 4), 0xfffffff0u}) {
    std::vector<uint32_t> damaged = both;
    damaged[evc_CueArr::kHeaderWords + evc_kSizeWord] = embeddedBytes;
    EXPECT_TOOLKIT_ERROR(evc_sim(one.data(), one.size(), damaged.data(), damaged.size()),
                         "Corrupt data");
  }
  // A count of members that the data does not hold.
  std::vector<uint32_t> crowded = both;
  crowded[evc_CueArr::kCountWord] = 1000000;
  EXPECT_TOOLKIT_ERROR(evc_sim(one.data(), one.size(), crowded.data(), crowded.size()),
                       "Corrupt data");
  // Sizes below a header.
  EXPECT_TOOLKIT_ERROR(evc_sim(one.data(), 1, one.data(), one.size()), "Corrupt data");

  evc_CompactCue imported;
  std::vector<uint32_t> short_ = one;
  EXPECT_NE(ErrorOf([&] { imported.importArr(short_.data(), 2); }), "no error");
}

}  // namespace
}  // namespace pictor
