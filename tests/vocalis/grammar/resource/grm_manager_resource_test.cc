#include <gtest/gtest.h>

#include "tests/support/grammar/rule_builder.h"
#include "tests/support/voice_folder/voice_folder.h"

namespace speech::tts {
namespace {

TEST(GrmManagerResource, LoadsAnArchiveThatHasTheListedRules) {
  test_support::VoiceFolder voice;
  voice.Write("rules.far",
              nlp_fst::rules::ArchiveImage({{"A", nlp_fst::rules::Cross("1", "one")}}));
  voice.Write("junk", "no archive");
  const auto build = [&](const std::string& fields) {
    return voice.Build("GrmManager", "[speech.tts.GrmFarResourceParams.id] {" + fields + "}");
  };

  EXPECT_EQ(voice.Build("GrmManager", "").message(), "Failed to parse GRM data source");
  EXPECT_EQ(build("data_source { path: 'junk' }").message(), "Failed to load FST from junk");
  EXPECT_EQ(build("fst_names: ['A', 'B', 'C'] data_source { path: 'rules.far' }").message(),
            "Failed to find FST with name B");

  ASSERT_TRUE(build("fst_names: 'A' data_source { path: 'rules.far' }").ok());
  std::string output;
  EXPECT_TRUE(voice.Get<GrmManager>("GrmManager").Rewrite("A", "1", &output));
  EXPECT_EQ(output, "one");
}

}  // namespace
}  // namespace speech::tts
