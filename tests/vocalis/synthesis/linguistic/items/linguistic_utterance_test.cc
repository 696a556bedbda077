#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

#include <gmock/gmock.h>
#include <vector>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/utterance_maker.h"

namespace speech::fenra {
namespace {

using test_support::MakeUtterance;
using test_support::Units;
using ::testing::HasSubstr;

class LinguisticUtteranceTest : public testing::Test {
 protected:
  EngineLogCapture log_;
};

TEST_F(LinguisticUtteranceTest, StreamsCountAndIndexTheirItems) {
  LinguisticStream stream;
  LinguisticItem* first = stream.AppendNew();
  LinguisticItem* second = stream.AppendNew();
  EXPECT_EQ(stream.Length(), 2);
  EXPECT_EQ(stream.ItemAt(0), first);
  EXPECT_EQ(stream.ItemAt(1), second);
  EXPECT_EQ(stream.ItemAt(2), nullptr);
  EXPECT_EQ(stream.ItemAt(-1), nullptr);
  EXPECT_EQ(ItemIndex(second), 1);
  EXPECT_EQ(ItemIndex(nullptr), -1);
  EXPECT_EQ(first->next(), second);
  EXPECT_EQ(second->prev(), first);
  EXPECT_EQ(second->stream(), &stream);
  stream.Clear();
  EXPECT_TRUE(stream.empty());
}

TEST_F(LinguisticUtteranceTest, RefusesLinksOfAnItemToItself) {
  LinguisticStream stream;
  LinguisticItem* item = stream.AppendNew();
  LinguisticItem* other = stream.AppendNew();
  item->SetPrev(other);
  item->SetPrev(item);
  EXPECT_EQ(item->prev(), nullptr);
  EXPECT_FALSE(item->SetFirstDaughter(item));
  EXPECT_FALSE(item->SetLastDaughter(item));
  EXPECT_FALSE(item->AppendSibling(item));
  EXPECT_EQ(log_.LevelOf("Cannot be your own sibling"), kFenraError);
  const std::string lines = log_.Take();
  EXPECT_THAT(lines, HasSubstr("An item's prev cannot be itself"));
  // The sibling refusal is the one link error written without the engine's source prefix.
  EXPECT_THAT(lines, HasSubstr("\nCannot be your own sibling\n"));
}

TEST_F(LinguisticUtteranceTest, DaughterLinksCoverTheirRun) {
  LinguisticStream parents;
  LinguisticStream daughters;
  LinguisticItem* parent = parents.AppendNew();
  LinguisticItem* a = daughters.AppendNew();
  LinguisticItem* b = daughters.AppendNew();
  LinguisticItem* c = daughters.AppendNew();
  parent->SetFirstDaughter(a);
  EXPECT_EQ(parent->last_daughter(), a);
  parent->SetLastDaughter(c);
  EXPECT_EQ(b->parent(), parent);
  EXPECT_EQ(c->parent(), parent);
  EXPECT_EQ(NumDaughters(*parent), 3);

  parent->SetLastDaughter(nullptr);
  EXPECT_EQ(parent->first_daughter(), a);
  EXPECT_EQ(parent->last_daughter(), nullptr);
  parent->SetLastDaughter(b);
  parent->SetFirstDaughter(nullptr);
  EXPECT_EQ(parent->first_daughter(), nullptr);
  EXPECT_EQ(parent->last_daughter(), b);
}

TEST_F(LinguisticUtteranceTest, ALastDaughterThatIsTheFirstClaimsNoOtherItem) {
  LinguisticStream parents;
  LinguisticStream daughters;
  LinguisticItem* parent = parents.AppendNew();
  LinguisticItem* a = daughters.AppendNew();
  LinguisticItem* b = daughters.AppendNew();
  parent->SetFirstDaughter(a);
  EXPECT_TRUE(parent->SetLastDaughter(a));
  EXPECT_EQ(a->parent(), parent);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(NumDaughters(*parent), 1);
}

TEST_F(LinguisticUtteranceTest, AppendingMovesAnItemWithItsDaughtersAndWithoutItsParent) {
  LinguisticStream parents;
  LinguisticStream from;
  LinguisticStream to;
  LinguisticStream below;
  LinguisticItem* parent = parents.AppendNew();
  LinguisticItem* a = from.AppendNew();
  LinguisticItem* moved = from.AppendNew();
  LinguisticItem* c = from.AppendNew();
  LinguisticItem* daughter = below.AppendNew();
  parent->SetFirstDaughter(a);
  parent->SetLastDaughter(c);
  moved->SetFirstDaughter(daughter);
  moved->features().SetString("name", "moved");
  LinguisticItem* before = to.AppendNew();

  EXPECT_EQ(to.Append(moved), moved);
  EXPECT_EQ(moved->stream(), &to);
  EXPECT_EQ(moved->parent(), nullptr);
  EXPECT_EQ(moved->prev(), before);
  EXPECT_EQ(moved->next(), nullptr);
  EXPECT_EQ(to.tail(), moved);
  EXPECT_EQ(moved->first_daughter(), daughter);
  EXPECT_EQ(moved->name(), "moved");
  // The stream it left is whole without it.
  EXPECT_EQ(from.Length(), 2);
  EXPECT_EQ(a->next(), c);
  EXPECT_EQ(c->prev(), a);
  EXPECT_TRUE(ValidateStream(to));

  // Its own stream's head goes to the tail; an item that no stream holds is refused.
  EXPECT_EQ(from.Append(a), a);
  EXPECT_EQ(from.head(), c);
  EXPECT_EQ(from.tail(), a);
  EXPECT_EQ(c->next(), a);
  LinguisticItem loose;
  EXPECT_EQ(to.Append(&loose), nullptr);
  EXPECT_EQ(to.Length(), 2);
}

TEST_F(LinguisticUtteranceTest, AParentKeepsTheDaughtersThatAreNotMovedAway) {
  // Which of the parent's three daughters a, b and c moves, and the run left to the parent.
  struct Case {
    int moved;
    std::vector<int> left;
  };
  for (const Case& move : {Case{0, {1, 2}}, Case{2, {0, 1}}, Case{1, {0, 2}}}) {
    SCOPED_TRACE(move.moved);
    LinguisticStream parents;
    LinguisticStream from;
    LinguisticItem* parent = parents.AppendNew();
    LinguisticItem* daughters[] = {from.AppendNew(), from.AppendNew(), from.AppendNew()};
    parent->SetFirstDaughter(daughters[0]);
    parent->SetLastDaughter(daughters[2]);
    {
      LinguisticStream to;
      to.Append(daughters[move.moved]);
    }
    // The stream that took the item is gone with it; the parent must not reach it.
    std::vector<LinguisticItem*> left;
    ForEachDaughter(*parent,
                    [&](LinguisticItem* daughter) { return left.push_back(daughter), true; });
    std::vector<LinguisticItem*> expected;
    for (const int index : move.left) expected.push_back(daughters[index]);
    EXPECT_EQ(left, expected);
    EXPECT_EQ(parent->first_daughter(), expected.front());
    EXPECT_EQ(parent->last_daughter(), expected.back());
    EXPECT_TRUE(ValidateStream(from));
  }

  // An only daughter leaves its parent without daughters.
  LinguisticStream parents;
  LinguisticStream from;
  LinguisticStream to;
  LinguisticItem* parent = parents.AppendNew();
  LinguisticItem* only = from.AppendNew();
  parent->SetFirstDaughter(only);
  to.Append(only);
  EXPECT_EQ(parent->first_daughter(), nullptr);
  EXPECT_EQ(parent->last_daughter(), nullptr);
  EXPECT_EQ(NumDaughters(*parent), 0);
  EXPECT_EQ(to.Append(nullptr), nullptr);
}

TEST_F(LinguisticUtteranceTest, CountsDaughtersWithinTheirOwnRun) {
  auto utterance = MakeUtterance("w: a b . c d e | v: f");
  const LinguisticItem* word = utterance->words().head();
  EXPECT_EQ(NumDaughters(*word), 2);
  EXPECT_EQ(NumDaughters(*word->first_daughter()), 2);
  EXPECT_EQ(NumDaughters(*word->last_daughter()), 3);
  EXPECT_EQ(NumGrandchildren(*word), 5);
  EXPECT_EQ(NumGreatGrandchildren(*utterance->tokens().head()), 5);
  EXPECT_EQ(NumDaughters(*utterance->specifications().head()), 0);
  EXPECT_EQ(NumDaughtersString(*word), "2");
  EXPECT_EQ(NumGrandchildrenString(*word), "5");
  EXPECT_EQ(NumGreatGrandchildrenString(*utterance->tokens().head()), "5");
  EXPECT_EQ(NumDaughtersString(*utterance->specifications().head()), "0");

  const LinguisticStream& phonemes = utterance->phonemes();
  EXPECT_TRUE(IsFirstGrandchild(*phonemes.ItemAt(0)));
  EXPECT_FALSE(IsFirstGrandchild(*phonemes.ItemAt(2)));
  EXPECT_TRUE(IsLastGrandchild(*phonemes.ItemAt(4)));
  EXPECT_FALSE(IsLastGrandchild(*phonemes.ItemAt(1)));
  EXPECT_FALSE(IsFirstGrandchild(*utterance->phrases().head()));
}

TEST_F(LinguisticUtteranceTest, ValidatesAWellLinkedUtteranceAndAnEmptyOne) {
  EXPECT_TRUE(LinguisticUtterance().Validate());
  EXPECT_TRUE(MakeUtterance("sil: sil | a: h a1 . l o | sil: sil", Units::kDiphones)->Validate());
}

TEST_F(LinguisticUtteranceTest, ReportsTheFirstBrokenLink) {
  auto broken_run = MakeUtterance("a: x y | b: z");
  // The first word's syllable loses its second phoneme, which then belongs to no run.
  broken_run->syllables().head()->SetLastDaughter(broken_run->phonemes().head());
  EXPECT_FALSE(broken_run->Validate());
  EXPECT_THAT(log_.Take(), HasSubstr("Failed to validate syllable stream"));

  auto broken_parent = MakeUtterance("a: x y");
  broken_parent->phonemes().tail()->SetPrev(nullptr);
  EXPECT_FALSE(broken_parent->Validate());
  EXPECT_THAT(log_.Take(), HasSubstr("(id: 0) next()->prev() is wrong (name: x)"));
}

TEST_F(LinguisticUtteranceTest, PropagatesWordFeaturesFromTheSecondWordOn) {
  auto utterance = MakeUtterance("a: x, b: y z, c: w");
  for (LinguisticItem* word = utterance->words().head(); word; word = word->next()) {
    word->features().SetString("unit_exclude", word->name());
  }
  utterance->words().tail()->features().SetInt("model_exclude", 3);
  EXPECT_TRUE(PropagateWordFeatures("unit_exclude,,model_exclude", utterance.get()));
  std::vector<std::string> excluded;
  for (const LinguisticItem* spec = utterance->specifications().head(); spec; spec = spec->next()) {
    excluded.push_back(spec->GetString("unit_exclude"));
  }
  EXPECT_THAT(excluded, testing::ElementsAre("", "b", "b", "c"));
  EXPECT_EQ(utterance->specifications().tail()->Find("model_exclude")->AsInt(), 3);

  auto one_word = MakeUtterance("a: x");
  one_word->words().head()->features().SetString("unit_exclude", "a");
  EXPECT_TRUE(PropagateWordFeatures("unit_exclude", one_word.get()));
  EXPECT_FALSE(one_word->specifications().head()->Has("unit_exclude"));
}

TEST_F(LinguisticUtteranceTest, CopiesTheEndsOfPhonesAndDiphones) {
  auto phones = MakeUtterance("a: x y");
  phones->specifications().ItemAt(1)->features().SetInt("end", 2);
  CopyPhoneEnds(phones.get());
  EXPECT_EQ(phones->phonemes().ItemAt(1)->Find("end")->type(), Val::TYPE_FLOAT);
  EXPECT_EQ(phones->phonemes().ItemAt(1)->GetFloat("end"), 2.0f);
  // The first unit was left untimed: its phoneme ends at 0, and the process goes on.
  EXPECT_EQ(phones->phonemes().ItemAt(0)->Find("end")->type(), Val::TYPE_FLOAT);
  EXPECT_EQ(phones->phonemes().ItemAt(0)->GetFloat("end"), 0.0f);

  auto diphones = MakeUtterance("a: x y z", Units::kDiphones);
  LinguisticStream& specs = diphones->specifications();
  specs.ItemAt(0)->features().SetFloat("mid", 0.25f);
  specs.ItemAt(1)->features().SetFloat("mid", 0.5f);
  specs.ItemAt(1)->features().SetFloat("end", 0.75f);
  CopyDiphoneEnds(diphones.get());
  const LinguisticStream& phonemes = diphones->phonemes();
  EXPECT_EQ(phonemes.ItemAt(0)->GetFloat("end"), 0.25f);
  EXPECT_EQ(phonemes.ItemAt(1)->GetFloat("end"), 0.5f);
  EXPECT_EQ(phonemes.ItemAt(2)->GetFloat("end"), 0.75f);

  specs.head()->features().SetBool("compiled", true);
  CopyDiphoneEnds(diphones.get());
  EXPECT_EQ(phonemes.ItemAt(2)->GetFloat("end"), 0.1f + 0.1f + 0.1f);
}

TEST_F(LinguisticUtteranceTest, ClearKeepsTheUtteranceFeatures) {
  auto utterance = MakeUtterance("a: x");
  utterance->set_name("n");
  utterance->features().SetBool("morwick_prons", true);
  utterance->Clear();
  EXPECT_TRUE(utterance->words().empty());
  EXPECT_TRUE(utterance->name().empty());
  EXPECT_TRUE(utterance->features().Contains("morwick_prons"));
}

}  // namespace
}  // namespace speech::fenra
