#include "vocalis/engine/utterance/linguistic_structure_helper.h"

#include <random>
#include <string>
#include <vector>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"

namespace speech::tts {
namespace {

using test_support::EqualsText;
using test_support::FromText;

// The same tree as nested values, on which edits are trivial. The root's children are the tokens.
struct Node {
  std::string name;
  std::vector<Node> children;
};

enum Depth { kToken, kWord, kSyllable, kPhoneme };

struct Place {
  Node& node() const { return (*siblings)[index]; }
  void InsertAfter(Node node) const { siblings->insert(siblings->begin() + index + 1, node); }
  void Erase() const { siblings->erase(siblings->begin() + index); }

  std::vector<Node>* siblings;
  int index;
};

void CollectPlaces(Node* parent, int depth, std::vector<Place>* places) {
  for (size_t i = 0; i < parent->children.size(); ++i) {
    if (depth == 0) places->push_back({&parent->children, static_cast<int>(i)});
    if (depth > 0) CollectPlaces(&parent->children[i], depth - 1, places);
  }
}

Links* AddItem(int depth, const std::string& name, LinguisticStructure* flat) {
  const auto add = [&](auto* list) {
    auto* item = list->Add();
    item->mutable_links()->set_own_index(list->size() - 1);
    if constexpr (std::is_same_v<decltype(item), Word*>) {
      item->set_id(name);
    } else {
      item->set_name(name);
    }
    return item->mutable_links();
  };
  if (depth == kToken) return add(flat->mutable_tokens());
  if (depth == kWord) return add(flat->mutable_words());
  return depth == kSyllable ? add(flat->mutable_syllables()) : add(flat->mutable_phonemes());
}

void Flatten(const Node& parent, Links* parent_links, int depth, LinguisticStructure* flat) {
  for (const Node& node : parent.children) {
    Links* links = AddItem(depth, node.name, flat);
    if (parent_links != nullptr) {
      links->set_parent(parent_links->own_index());
      if (!parent_links->has_first_child()) parent_links->set_first_child(links->own_index());
      parent_links->set_last_child(links->own_index());
    }
    Flatten(node, links, depth + 1, flat);
  }
}

Utterance Flatten(const Node& root) {
  Utterance utterance;
  Flatten(root, nullptr, kToken, utterance.mutable_linguistic());
  return utterance;
}

// Makes the same random edits to a nested tree and, through the helper, to its flat form.
class MirroredTree {
 public:
  explicit MirroredTree(int seed) : random_(seed), root_(RandomNode(-1)), flat_(Flatten(root_)) {}

  void Edit() {
    constexpr Depth kDepthOfEdit[] = {kToken,    kSyllable, kPhoneme, kWord,
                                      kSyllable, kPhoneme,  kWord};
    const int edit = random_() % std::size(kDepthOfEdit);
    std::vector<Place> places;
    CollectPlaces(&root_, kDepthOfEdit[edit], &places);
    if (places.empty()) return;
    const int index = random_() % places.size();
    if (edit < 3) return Insert(kDepthOfEdit[edit], places[index], index);
    if (edit < 6) return Remove(kDepthOfEdit[edit], places[index], index);
    Pronounce(&places[index].node(), index);
  }

  const LinguisticStructure& flat() const { return flat_.linguistic(); }
  std::string expected() const { return Flatten(root_).linguistic().ShortDebugString(); }

 private:
  std::string NewName() { return "n" + std::to_string(++name_count_) + "x"; }

  Node RandomNode(int depth) {
    Node node{NewName()};
    const int count = depth == kPhoneme ? 0 : depth < 0 ? 4 : random_() % 4;
    for (int i = 0; i < count; ++i) node.children.push_back(RandomNode(depth + 1));
    return node;
  }

  void Insert(Depth depth, Place place, int index) {
    Node node{NewName()};
    if (depth == kToken) {
      helper_.InsertTokenAfter(index)->set_name(node.name);
    } else if (depth == kPhoneme) {
      helper_.InsertPhonemeAfter(index)->set_name(node.name);
    } else if (Syllable* syllable = helper_.InsertSyllableAfter(index)) {
      syllable->set_name(node.name);
      flat_.mutable_linguistic()->mutable_phonemes(FirstChildIndex(*syllable))->set_name("new");
      node.children = {{"new"}};
    } else {
      EXPECT_TRUE(place.node().children.empty());
      return;
    }
    place.InsertAfter(node);
  }

  void Remove(Depth depth, Place place, int index) {
    const bool removed = depth == kWord       ? helper_.RemoveWord(index)
                         : depth == kSyllable ? helper_.RemoveSyllable(index)
                                              : helper_.RemovePhoneme(index);
    EXPECT_EQ(removed, depth != kSyllable || place.siblings->size() > 1);
    if (removed) place.Erase();
  }

  void Pronounce(Node* word, int index) {
    if (word->children.empty() || word->children.back().children.empty()) return;
    LinguisticStructure* flat = flat_.mutable_linguistic();
    EXPECT_TRUE(helper_.SetWordPronunciation("a b . c . d e f", flat->mutable_words(index)));
    word->children = {{"a b", {{"a"}, {"b"}}}, {"c", {{"c"}}}, {"d e f", {{"d"}, {"e"}, {"f"}}}};
    for (Syllable& syllable : *flat->mutable_syllables()) syllable.clear_stress();
    for (Phoneme& phoneme : *flat->mutable_phonemes()) phoneme.clear_vowel();
  }

  std::mt19937 random_;
  int name_count_ = 0;
  Node root_;
  Utterance flat_;
  LinguisticStructureHelper helper_{&flat_};
};

TEST(LinguisticStructureHelper, RandomEditsMirrorANestedTree) {
  for (int seed = 0; seed < 25; ++seed) {
    MirroredTree tree(seed);
    for (int step = 0; step < 30; ++step) {
      tree.Edit();
      ASSERT_EQ(tree.flat().ShortDebugString(), tree.expected()) << seed << ", step " << step;
      ASSERT_TRUE(CheckIntegrity(tree.flat()));
    }
  }
}

TEST(LinguisticStructureHelper, RemovesAWordBeforeAnySyllableExists) {
  Utterance utterance = Flatten({"", {{"t", {{"a"}, {"b"}}}}});
  EXPECT_TRUE(LinguisticStructureHelper(&utterance).RemoveWord(0));
  EXPECT_EQ(utterance.DebugString(), Flatten({"", {{"t", {{"b"}}}}}).DebugString());
}

TEST(LinguisticStructureHelper, RemovesTheRightPhonemesAfterAnEmptyFirstSyllable) {
  const Node kept{"kept", {{"s0", {{"p0"}}}}};
  const Node removed{"removed", {{"empty"}, {"s2", {{"p1"}, {"p2"}}}}};
  Utterance utterance = Flatten({"", {{"t", {kept, removed}}}});
  EXPECT_TRUE(LinguisticStructureHelper(&utterance).RemoveWord(1));
  EXPECT_EQ(utterance.DebugString(), Flatten({"", {{"t", {kept}}}}).DebugString());
}

TEST(LinguisticStructureHelper, RefusesPositionsOutsideItsLists) {
  Utterance utterance = Flatten({"", {{"t", {{"w", {{"s", {{"p"}}}, {"empty"}}}}}}});
  const std::string before = utterance.DebugString();
  LinguisticStructureHelper helper(&utterance);
  for (const int index : {-2, 2, INT_MAX}) {
    EXPECT_FALSE(helper.InsertTokenAfter(index) || helper.InsertSyllableAfter(index) ||
                 helper.InsertPhonemeAfter(index) || helper.RemoveWord(index) ||
                 helper.RemoveSyllable(index) || helper.RemovePhoneme(index));
  }
  EXPECT_FALSE(helper.SetWordPronunciation("a", utterance.mutable_linguistic()->mutable_words(0)));
  EXPECT_EQ(utterance.DebugString(), before);

  ASSERT_NE(helper.InsertTokenAfter(-1), nullptr);
  EXPECT_EQ(ParentIndex(utterance.linguistic().words(0)), 1);

  // A syllable whose parent is no word of the list is left alone.
  utterance.mutable_linguistic()->mutable_syllables(1)->mutable_links()->set_parent(7);
  const std::string stale = utterance.DebugString();
  EXPECT_FALSE(helper.RemoveSyllable(1));
  EXPECT_EQ(utterance.DebugString(), stale);
}

TEST(LinguisticStructureHelper, GivesAFirstPronunciationItsVowelsAndStress) {
  Utterance utterance;
  LinguisticStructureHelper helper(&utterance);
  EXPECT_TRUE(helper.SetWordPronunciation("k a1 . o0", helper.AppendWordWithoutLinks()));
  EXPECT_THAT(utterance.linguistic(), EqualsText(R"(
    words { links { own_index: 0 first_child: 0 last_child: 1 } }
    syllables { links { own_index: 0 parent: 0 first_child: 0 last_child: 1 } name: "k a1" stress: 1 }
    syllables { links { own_index: 1 parent: 0 first_child: 2 last_child: 2 } name: "o0" stress: 0 }
    phonemes { links { own_index: 0 parent: 0 } name: "k" vowel: false }
    phonemes { links { own_index: 1 parent: 0 } name: "a" vowel: true }
    phonemes { links { own_index: 2 parent: 1 } name: "o" vowel: true })"));
}

TEST(LinguisticStructureHelper, PronunciationsReadBackAsText) {
  const char* const kCases[][3] = {
      // Word id, text set, text read back.
      {"w", " t a1 k.t a2 k ", "t a1 k . t a2 k"},
      {"w", "a1  b", "a1 b"},
      {"w", "a1..b", "a1 .  . b"},
      {"w", "a1 12", "a2 12"},
      {"w", "a9", "a-1"},
      {"sil", "a1 . b", "sil"},
  };
  Utterance utterance;
  LinguisticStructureHelper helper(&utterance);
  for (const auto& [id, text, read_back] : kCases) {
    Word* word = helper.AppendWordWithoutLinks();
    word->set_id(id);
    EXPECT_TRUE(helper.SetWordPronunciation(text, word));
    EXPECT_EQ(WordPronunciationString(utterance, *word), read_back);
  }
  EXPECT_TRUE(helper.CheckIntegrity());
  EXPECT_EQ(SyllableRangePronunciationString(utterance, 1, 0), "");
  EXPECT_EQ(SyllableRangePronunciationString(utterance, 0, 99), "");
  EXPECT_EQ(WordPronunciationString(utterance, Word()), "");
}

TEST(CheckIntegrity, NamesTheFault) {
  const struct {
    const char* token;
    const char* second_word;
    bool passes;
    const char* line;
  } kCases[] = {
      {"first_child: 0 last_child: 1", "", false, "token 0 own index is missing."},
      {"own_index: 3", "", false, "token 0 own index is 3."},
      {"own_index: 0 first_child: 0", "", true, "token 0 has first_child but not last_child."},
      {"own_index: 0 last_child: 1", "", true, "token 0 has last_child but not first_child."},
      {"own_index: 0 first_child: 1", "", false,
       "Initial token has first child of 1 should have 0."},
      {"own_index: 0 first_child: 0 last_child: 0", "", false,
       "Final token has last child of 0; should have 1."},
      {"own_index: 0 first_child: 0 last_child: 1", "", false, "word 1 own index missing"},
      {"own_index: 0 first_child: 0 last_child: 1", "own_index: 5", false, "word 1 own index is 5"},
      {"own_index: 0 first_child: 0 last_child: 1", "own_index: 1", false,
       "word 1 is a child but its parent is not set"},
      {"own_index: 0 first_child: 0 last_child: 1", "own_index: 1 parent: 2", false,
       "word 1 is not the child of its parent (token 0)"},
      {"own_index: 0 first_child: 0 last_child: 2", "own_index: 1 parent: 0", false,
       "token 0 has child outside range of word"},
      {"own_index: 0 first_child: 1 last_child: 1", "own_index: 1 parent: 0", false,
       "token 0 has first_child that is not adjacent to its predecessor's last_child."},
  };
  for (const auto& [token, second_word, passes, line] : kCases) {
    SCOPED_TRACE(line);
    auto structure = FromText<LinguisticStructure>("words { links { own_index: 0 parent: 0 } }");
    *structure.add_tokens()->mutable_links() = FromText<Links>(token);
    *structure.add_words()->mutable_links() = FromText<Links>(second_word);
    const host::LogCapture log;
    EXPECT_EQ(CheckIntegrity(structure), passes);
    EXPECT_TRUE(log.Contains(std::string("Corrupt utterance: ") + line));
    EXPECT_EQ(log.Contains("Words 0(0):[0:0,0] 1("), !passes);
  }
}

}  // namespace
}  // namespace speech::tts
