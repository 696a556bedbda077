#include "vocalis/synthesis/hmm/trees/compact_tree.h"

#include <random>

#include <gmock/gmock.h>

#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/files/test_files.h"

namespace speech::fenra::hmm {
namespace {

using test_support::BytesWrittenBy;
using test_support::FileKind;
using test_support::OpenBytes;
using ::testing::HasSubstr;

std::unique_ptr<RegularDecisionTreeSet> ReadSet(const std::string& body) {
  auto set = std::make_unique<RegularDecisionTreeSet>();
  EXPECT_TRUE(ReadTreeSet(*OpenBytes(body + "\n</x>"), "</x>", set.get())) << body;
  return set;
}

uint16_t CompactPdf(const CompactDecisionTreeRegistry& registry, ModelType type, int state,
                    const std::string& label) {
  TrieSpecQuery query(&registry.query_data());
  query.Prepare(label);
  uint16_t pdf = 0;
  EXPECT_TRUE(registry.Query(*registry.Find(type), state, query, &pdf));
  return pdf;
}

TEST(CompactTreeTest, StoresATreeInLevelOrder) {
  RegularDecisionTreeRegistry regular;
  regular.Put(kModelSpectrum, ReadSet("QS Q { \"*q*\" }\nQS R { \"*r*\" }\n"
                                      "{*}[2]\n{\n 0 Q -1 \"x_5\"\n -1 R \"x_9\" \"x_7\"\n}\n"
                                      "{*}[3] \"x_4\""));
  CompactDecisionTreeRegistry registry;
  {
    EngineLogCapture log;
    ASSERT_TRUE(registry.Compile(regular));
    // The questions are assembled, then stored as tables.
    const std::string messages = log.Take();
    size_t at = 0;
    for (const char* line :
         {"Questions: Assembling strings ...", "Questions: Done.",
          "Questions: Compiling buffer storage ...", "Questions: Buffer ready."}) {
      at = messages.find(std::string("[hmm decision tree] ") + line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << messages;
    }
  }
  const CompactDecisionTree& tree = (*registry.Find(kModelSpectrum))[0];
  ASSERT_EQ(tree.num_nodes(), 5);
  std::string bits;
  for (uint32_t p = 0; p < tree.structure().size(); ++p)
    bits += tree.structure().Get(p) ? '1' : '0';
  EXPECT_EQ(bits, "11100110000");
  // The last question read gets the first index.
  const std::vector<int> values = {tree.value(0), tree.value(1), tree.value(2), tree.value(3),
                                   tree.value(4)};
  EXPECT_EQ(values, (std::vector<int>{1, 5, 0, 7, 9}));
  EXPECT_EQ(CompactPdf(registry, kModelSpectrum, 0, "aqa"), 5);
  EXPECT_EQ(CompactPdf(registry, kModelSpectrum, 0, "ara"), 7);
  EXPECT_EQ(CompactPdf(registry, kModelSpectrum, 0, "aaa"), 9);
  EXPECT_EQ(CompactPdf(registry, kModelSpectrum, 1, "aqa"), 4);
  EXPECT_EQ((*registry.Find(kModelSpectrum))[1].num_nodes(), 1);

  EngineLogCapture log;
  TrieSpecQuery query(&registry.query_data());
  uint16_t pdf;
  EXPECT_FALSE(registry.Query(*registry.Find(kModelSpectrum), 2, query, &pdf));
  EXPECT_THAT(log.Take(), HasSubstr("Invalid state ID 2 (models have 2 states)"));
}

// A query engine that cannot answer.
class FailingQuery : public FastSpecQueryBase {
 public:
  bool Prepare(const std::string&) override { return true; }
  bool QueryPattern(const std::string&, bool*) override { return false; }
  bool Query(int, bool*) override { return false; }
};

// The walk names the failed query and the failed question through the base library's log.
TEST(CompactTreeTest, AQueryThatFailsFailsTheWalkWithItsChecks) {
  RegularDecisionTreeRegistry regular;
  regular.Put(kModelSpectrum, ReadSet("QS Q { \"*q*\" }\n{*}[2]\n{\n 0 Q \"x_2\" \"x_3\"\n}"));
  CompactDecisionTreeRegistry registry;
  ASSERT_TRUE(registry.Compile(regular));
  FailingQuery query;
  uint16_t pdf = 0;
  EngineLogCapture engine_log;
  NativeLogCapture native_log;
  EXPECT_FALSE(registry.Query(*registry.Find(kModelSpectrum), 0, query, &pdf));
  const std::string native = native_log.Take();
  EXPECT_THAT(native, HasSubstr("Error: !(query_engine->Query(index, query_answer))"));
  EXPECT_THAT(native, HasSubstr("Error: !(QuestionMatches( questions, q, spec, query_engine, "
                                "&query_answer))"));
  EXPECT_THAT(engine_log.Take(), ::testing::Not(HasSubstr("Error: !(")));
}

TEST(CompactTreeTest, RefusesWhatItCannotStore) {
  std::string many = "QS Q {";
  for (int i = 0; i < 256; ++i) many += " \"*p" + std::to_string(i) + "*\",";
  many += " }\n{*}[2] 0 Q \"x_1\" \"x_2\"";
  const struct {
    std::string body;
    const char* error;
  } cases[] = {
      {"QS Q { \"a\" }\n{*}[2] 0 Q \"x_0\" \"x_2\"", "Invalid PDF for a leaf node"},
      {"QS Q { \"a\" }\n{*}[2] 0 Q \"x_65534\" \"x_2\"", "PDF ID is too large"},
      {"QS Q { \"" + std::string(255, 'a') + "\" }\n{*}[2] 0 Q \"x_1\" \"x_2\"", "is too long"},
      {many, "has more than 255 patterns"},
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    RegularDecisionTreeRegistry regular;
    regular.Put(kModelLogF0, ReadSet(c.body));
    CompactDecisionTreeRegistry registry;
    EXPECT_FALSE(registry.Compile(regular));
    EXPECT_THAT(log.Take(), HasSubstr(c.error));
  }
}

// Counts are 16-bit and 0xFFFF is no index: 0xFFFE strings compile, save and load, one more is
// refused at compilation instead of being saved in a block that does not load.
TEST(CompactTreeTest, FillsTheStringTableToWhatLoads) {
  for (const int strings : {0xFFFE, 0xFFFF}) {
    SCOPED_TRACE(strings);
    std::string body;
    for (int q = 0, next = 0; next < strings; ++q) {
      body += "QS Q" + std::to_string(q) + " {";
      for (int i = 0; i < 255 && next < strings; ++i, ++next) {
        body += " \"*" + std::to_string(next) + "*\",";
      }
      body += " }\n";
    }
    body += "{*}[2] 0 Q0 \"x_1\" \"x_2\"";
    RegularDecisionTreeRegistry regular;
    regular.Put(kModelSpectrum, ReadSet(body));
    CompactDecisionTreeRegistry compiled;
    EngineLogCapture log;
    if (strings == 0xFFFF) {
      EXPECT_FALSE(compiled.Compile(regular));
      EXPECT_THAT(log.Take(), HasSubstr("Too many strings"));
      continue;
    }
    ASSERT_TRUE(compiled.Compile(regular));
    const std::string saved = BytesWrittenBy([&](auto& file) { return compiled.Save(file); });
    auto file = OpenBytes(saved);
    CompactDecisionTreeRegistry loaded;
    ASSERT_TRUE(loaded.Load(*file));
    EXPECT_EQ(loaded.questions().strings.size(), 0xFFFEu);
    EXPECT_EQ(CompactPdf(loaded, kModelSpectrum, 0, "a17b"), 2);  // Q0 holds "*17*": yes.
  }
}

// Random trees over questions whose patterns all have the form *text*, which the text trees
// match as globs and the compact ones as substrings.
class RandomTrees {
 public:
  explicit RandomTrees(unsigned seed) : random_(seed) {}

  std::string StreamBody(int num_trees) {
    std::string body;
    for (int q = 0; q < kQuestions; ++q) {
      body += "QS Q" + std::to_string(q) + " {";
      const int patterns = Uniform(0, 3);
      for (int i = 0; i < patterns; ++i) body += " \"*" + Text(1, 3) + "*\",";
      body += " }\n";
    }
    for (int state = 0; state < num_trees; ++state) {
      body += "{*}[" + std::to_string(state + 2) + "]\n";
      int next_number = -1;
      std::string lines;
      const std::string root = Node(Uniform(0, 5), 0, &next_number, &lines);
      body += lines.empty() ? root + "\n" : "{\n" + lines + "}\n";
    }
    return body;
  }

  std::string Text(int min_length, int max_length) {
    std::string text;
    for (int i = Uniform(min_length, max_length); i > 0; --i) text += "abcd-+"[Uniform(0, 5)];
    return text;
  }

 private:
  static constexpr int kQuestions = 12;

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // The child token of a subtree; its node lines, parents first, go to `lines`.
  std::string Node(int depth, int number, int* next_number, std::string* lines) {
    if (depth == 0 || Uniform(0, 3) == 0) return "\"s_" + std::to_string(Uniform(1, 300)) + "\"";
    std::string no_lines, yes_lines;
    const int no_number = (*next_number)--;
    const std::string no = Node(depth - 1, no_number, next_number, &no_lines);
    const int yes_number = (*next_number)--;
    const std::string yes = Node(depth - 1, yes_number, next_number, &yes_lines);
    *lines += std::to_string(number) + " Q" + std::to_string(Uniform(0, kQuestions - 1)) + " " +
              (no[0] == '"' ? no : std::to_string(no_number)) + " " +
              (yes[0] == '"' ? yes : std::to_string(yes_number)) + "\n" + no_lines + yes_lines;
    return std::to_string(number);
  }

  std::mt19937 random_;
};

TEST(CompactTreeTest, SavedAndLoadedTreesGiveTheLeavesOfTheTextTrees) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    RandomTrees random(seed);
    RegularDecisionTreeRegistry regular;
    regular.Put(kModelSpectrum, ReadSet(random.StreamBody(5)));
    regular.Put(kModelLogF0, ReadSet(random.StreamBody(3)));
    CompactDecisionTreeRegistry compiled;
    ASSERT_TRUE(compiled.Compile(regular));
    const std::string saved = BytesWrittenBy([&](auto& file) { return compiled.Save(file); });
    ASSERT_EQ(saved.size() % 4, 0u);
    for (FileKind kind : {FileKind::kMemory, FileKind::kStream}) {
      // Behind an odd prefix, so that nothing in the block is aligned.
      auto file = OpenBytes("abc" + saved + "end", kind);
      file->seek(SEEK_SET, 3);
      CompactDecisionTreeRegistry loaded;
      ASSERT_TRUE(loaded.Load(*file));
      EXPECT_EQ(file->tell(), 3 + static_cast<int64_t>(saved.size()));
      for (int i = 0; i < 200; ++i) {
        const std::string label = random.Text(0, 14);
        for (const auto& [type, set] : regular.sets()) {
          for (int state = 0; state < static_cast<int>(set->trees.size()); ++state) {
            int expected;
            ASSERT_TRUE(EvaluateTree(*set, label, state, &expected));
            EXPECT_EQ(CompactPdf(loaded, type, state, label), expected) << label;
          }
        }
      }
    }
  }
}

TEST(CompactTreeTest, DamagedBlocksFailCleanly) {
  RandomTrees random(11);
  RegularDecisionTreeRegistry regular;
  regular.Put(kModelDuration, ReadSet(random.StreamBody(2)));
  CompactDecisionTreeRegistry compiled;
  ASSERT_TRUE(compiled.Compile(regular));
  const std::string saved = BytesWrittenBy([&](auto& file) { return compiled.Save(file); });
  EngineLogCapture log;
  auto try_load = [&](const std::string& bytes) {
    auto file = OpenBytes(bytes);  // The loaded trees point into it.
    CompactDecisionTreeRegistry loaded;
    if (!loaded.Load(*file)) return;
    // Whatever loads walks safely.
    for (const auto& [type, set] : loaded.sets()) {
      for (int state = 0; state < static_cast<int>(set.size()); ++state) {
        CompactPdf(loaded, type, state, "ab-+cd");
      }
    }
  };
  test_support::ForEachTruncation(saved, try_load);
  test_support::ForEachBitFlip(saved, try_load);

  std::string wrong_size = saved;
  wrong_size[0] = static_cast<char>(wrong_size[0] - 4);
  CompactDecisionTreeRegistry loaded;
  EXPECT_FALSE(loaded.Load(*OpenBytes(wrong_size)));
  EXPECT_THAT(log.Take(), HasSubstr("Integrity check failed"));
}

}  // namespace
}  // namespace speech::fenra::hmm
