#include "pictor/face_toolkit/vcv/models.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/evc/relator.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A model of cues under keys, in the order of the keys.
class KeyModel : public vcv_Model {
  EBS_CLASS(KeyModel, vcv_Model);

 public:
  KeyModel() = default;
  int32_t entryCount() const override { return setE.size(); }
  const ebs_String& keyAt(int32_t index) const override { return setE.key(index); }
  const evc_Cue& cueAt(int32_t index) const override { return evc_asCue(*setE.at(index)); }
  bool hasKey(const ebs_String& key) const override { return setE.contains(key); }
  int32_t index(const ebs_String& key) const override { return setE.position(key); }
  const evc_Cue& cueOf(const ebs_String& key) const override {
    return evc_asCue(*setE.objectRef(key));
  }
  void remove(const ebs_String& key) override { setE.remove(key); }
  void remove(int32_t index) override { setE.remove(ebs_String(keyAt(index))); }
  void set(const ebs_String& key, const ebs_Object& object) override {
    setE.set(key) = object;
    setE.mergeBlocks();
  }

  ebs_ObjectSSet setE;
};

// Accepts the keys that begin with 'k' and rejects every cue.
class PickyManager : public vcv_ModelManager {
  EBS_CLASS(PickyManager, vcv_ModelManager);

 public:
  PickyManager() = default;
  const ebs_ClassId& modelClassId() const override { return KeyModel::staticClassId(); }
  bool accept(const ebs_String& key, const evc_Cue& cue, vcv_Model& model) const override {
    ++offersE;
    if (key[0] != 'k') return false;
    model.set(key, cue);
    return true;
  }
  bool reject(const evc_Cue&, vcv_Model&) const override { return ++offersE % 2 == 0; }

  mutable int32_t offersE = 0;
};

// Compares the cues' scores.
class ScoreRelator : public evc_Relator {
  EBS_CLASS(ScoreRelator, evc_Relator);

 public:
  ScoreRelator() = default;
  float sim(const evc_Cue& a, const evc_Cue& b) const override { return a.score() * b.score(); }
};

EBS_DEFINE_UNLISTED_CLASS(KeyModel);
EBS_DEFINE_UNLISTED_CLASS(PickyManager);
EBS_DEFINE_UNLISTED_CLASS(ScoreRelator);
void KeyModel::describe(ebs_Schema<Self>& s) { s.copied(&Self::setE); }
void PickyManager::describe(ebs_Schema<Self>&) {}
void ScoreRelator::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::Parse;
using test_support::TextOf;

vcv_ScoredCue Scored(float score) {
  vcv_ScoredCue cue;
  cue.score(score);
  return cue;
}

TEST(ModelKeysTest, ValidKeysAreVisibleAscii) {
  const KeyModel model;
  model.validateKey("");
  model.validateKey("Anna_Smith-2");
  const struct {
    const char* key;
    const char* message;
  } invalid[] = {
      {"a b", "key string contains space ' '\n"},
      {"a\"b", "key string contains quotes '\"'\n"},
      {"a\\b", "key string contains backslash '\\'\n"},
      {"a\tb", "key string contains an invalid character (value 9)\n"},
      {"caf\xE9", "key string contains an invalid character (value 233)\n"},
  };
  for (const auto& c : invalid) {
    EXPECT_TOOLKIT_ERROR(model.validateKey(c.key),
                         (std::string("void vcv_Model::validateKey( const ebs_String& keyA ) "
                                      "const:\n") +
                          c.message)
                             .c_str());
  }
}

TEST(ModelKeysTest, NewKeysFollowFromTheKeysAlone) {
  KeyModel model;
  // Without entries the state is one step from 1234, and the key its next two steps.
  const uint32_t state = ebs_random(1234);
  const uint32_t first = ebs_random(state);
  const uint32_t second = ebs_random(first);
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const std::string expected{digits[first % 62], digits[second % 62]};
  EXPECT_EQ(std::string(model.newKey().c_str()), expected);
  EXPECT_EQ(expected, "yk");

  model.set("yk", Scored(1));
  const ebs_String key = model.newKey();
  EXPECT_FALSE(model.hasKey(key));
  KeyModel same;
  same.set("yk", Scored(0.5f));
  EXPECT_EQ(same.newKey(), key);
  // A key that is taken grows by a letter.
  model.set(key, Scored(1));
  KeyModel taken;
  taken.set("yk", Scored(1));
  EXPECT_EQ(taken.newKey(), key);
}

TEST(ModelManagerTest, OffersCuesToTheImplementation) {
  const PickyManager manager;
  KeyModel model;
  EXPECT_EQ(manager.addCue(Scored(1), model), ebs_String());
  EXPECT_EQ(model.entryCount(), 0);

  KeyModel source;
  source.set("a", Scored(1));
  source.set("k1", Scored(2));
  source.set("k2", Scored(3));
  EXPECT_TRUE(manager.acceptAll(source, model));
  EXPECT_EQ(manager.offersE, 4);
  EXPECT_EQ(model.entryCount(), 2);
  EXPECT_EQ(model.cueOf("k2").score(), 3);
  EXPECT_TRUE(manager.rejectAll(source, model));
  EXPECT_EQ(manager.offersE, 7);
}

TEST(ModelManagerTest, TheBaseOffersNoPolicy) {
  // Only a manager that names the class of its models can be made.
  static_assert(std::is_abstract_v<vcv_ModelManager>);
  const PickyManager manager;
  PickyManager& mutableManager = const_cast<PickyManager&>(manager);
  KeyModel model;
  const struct {
    std::function<void()> call;
    const char* signature;
  } calls[] = {
      {[&] { manager.compare(Scored(1), model); },
       "float vcv_ModelManager::compare( const evc_Cue& cueA, const vcv_Model& modelA ) const"},
      {[&] { manager.compare(model, model); },
       "float vcv_ModelManager::compare( const vcv_Model& model1A, const vcv_Model& model2A ) "
       "const"},
      {[&] { manager.shrink(1, model); },
       "bool vcv_ModelManager::shrink( int32 sizeA, vcv_Model& modelA ) const"},
      {[&] { mutableManager.setRelator(ScoreRelator()); },
       "void vcv_ModelManager::setRelator( const evc_Relator& relatorA )"},
      {[&] { mutableManager.setMaxModelSize(3); },
       "void vcv_ModelManager::setMaxModelSize( int32 sizeA )"},
      {[&] { manager.getMaxModelSize(); }, "int32 vcv_ModelManager::getMaxModelSize() const"},
  };
  for (const auto& c : calls) {
    EXPECT_TOOLKIT_ERROR(
        c.call(),
        (std::string(c.signature) + ":\nFunction is not available in PickyManager.\n").c_str());
  }
  // The base's own accept, which the manager above overrides.
  EXPECT_TOOLKIT_ERROR(manager.vcv_ModelManager::accept("k", Scored(1), model),
                       "Function is not available in PickyManager.");
}

TEST(ScoredCueTest, ComparesTheCuesItRefersTo) {
  vcv_ScoredCue a = Scored(0.1f);
  a.cueRefE = Scored(0.5f);
  vcv_ScoredCue b = Scored(0.2f);
  b.cueRefE = Scored(0.6f);
  const ScoreRelator relator;
  EXPECT_FLOAT_EQ(a.simBy(b, relator), 0.3f);
  EXPECT_FLOAT_EQ(a.simBy(evc_FloatCue(), relator), -0.5f);

  const std::string text = TextOf(a);
  EXPECT_EQ(text.find("vcv_ScoredCue 1.00\n{\n\tcue ref = ebs_ObjectRef to vcv_ScoredCue"), 0u)
      << text;
  const auto read = Parse<vcv_ScoredCue>(text);
  EXPECT_FLOAT_EQ(read.score(), 0.1f);
  EXPECT_FLOAT_EQ(read.cueRefE.object<vcv_ScoredCue>().score(), 0.5f);
  EXPECT_FLOAT_EQ(Parse<vcv_ScoredCue>("vcv_ScoredCue 1.00\n{\nscore = 2\n}\n").score(), 2);
  EXPECT_TOOLKIT_ERROR(Parse<vcv_ScoredCue>("vcv_ScoredCue 1.00\n{\nweight = 2\n}\n"),
                       "'}' expected");
}

}  // namespace
}  // namespace pictor
