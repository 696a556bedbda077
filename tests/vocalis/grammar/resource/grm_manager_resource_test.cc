#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// Another program cuts an archive again and again while a voice whose data sources are held in
// memory loads it. Each load takes the rules whole or fails, and the process runs on.
TEST(GrmManagerResource, AnArchiveCutWhileItLoadsIsLoadedWholeOrRefused) {
  using namespace nlp_fst::rules;
  const std::vector<std::string> words = RandomWords(1000);
  std::vector<Rule> rules;
  for (const std::string& word : words) rules.push_back(Cross(word, "w"));
  const std::string image = ArchiveImage({{"A", Union(rules)}});
  test_support::VoiceFolder voice;
  const int file = open(voice.Write("rules.far", image).c_str(), O_WRONLY);
  ASSERT_GE(file, 0);

  std::atomic<bool> loading = true;
  std::thread cutter([&] {
    while (loading) {
      EXPECT_EQ(ftruncate(file, 100), 0);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      EXPECT_EQ(pwrite(file, image.data(), image.size(), 0), static_cast<ssize_t>(image.size()));
      std::this_thread::sleep_for(std::chrono::microseconds(2000));
    }
  });
  int loaded = 0;
  int refused = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    const std::string name = "rules" + std::to_string(attempt);
    const sarno::Res res =
        voice.Build("GrmManager",
                    "[speech.tts.GrmFarResourceParams.id] {"
                    "  fst_names: 'A' data_source { path: 'rules.far' type: MEMORY } }",
                    name);
    if (res.ok()) {
      std::string output;
      EXPECT_TRUE(voice.Get<GrmManager>(name).Rewrite("A", words.back(), &output));
      EXPECT_EQ(output, "w");
      ++loaded;
    } else {
      // What is left of a cut archive may also read as an archive without the rule.
      EXPECT_TRUE(res.message() == "Failed to load FST from rules.far" ||
                  res.message() == "Failed to parse GRM data source" ||
                  res.message() == "Failed to find FST with name A")
          << res.message();
      ++refused;
    }
  }
  loading = false;
  cutter.join();
  close(file);
  RecordProperty("loaded", loaded);
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace speech::tts
