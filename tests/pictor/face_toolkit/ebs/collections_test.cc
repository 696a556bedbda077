#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

ebs_ObjectList SampleList() {
  return Parse<ebs_ObjectList>("ebs_ObjectList { ebs_IntObj 1 NULL ebs_FloatObj 2 ebs_IntObj 3 }");
}

TEST(CollectionTest, SharesOrClonesAsAsked) {
  const ebs_ObjectList list = SampleList();
  ebs_ObjectArr shared(list, ebs_SHARE_OBJECTS);
  const ebs_ObjectArr cloned(list);
  EXPECT_TRUE(shared == cloned);
  shared.set(0, ebs_IntObj(9));                 // the same class: assigned into the shared object
  shared.set(2, ebs_IntObj(8));                 // another class: replaced
  for (int i = 0; i < 9; ++i) shared.append();  // growing does not clone
  shared.select(shared, {3, 0}, ebs_SHARE_OBJECTS);

  EXPECT_EQ(list.object<ebs_IntObj>(0).value(), 9);
  EXPECT_EQ(list.object<ebs_FloatObj>(2).value(), 2);
  EXPECT_EQ(cloned.object<ebs_IntObj>(0).value(), 1);
  EXPECT_EQ(list.index(shared.object(0)), 3);
  EXPECT_EQ(list.index(cloned.object(0)), 4);
  EXPECT_THROW(cloned.index(cloned.object(0)), ert_NotImplementedError);
  EXPECT_FALSE(ebs_ObjectArr(list) == cloned);
}

TEST(CollectionTest, SearchesByClassAndReportsMissingObjects) {
  const ebs_ObjectList list = SampleList();
  EXPECT_EQ(list.count(ebs_Object::staticClassId()), 3);
  EXPECT_EQ(list.index(ebs_IntObj::staticClassId(), 1), 3);
  EXPECT_EQ(list.index(ebs_FloatObj::staticClassId(), 1), 4);
  EXPECT_TOOLKIT_ERROR(list.classId(1), "holds no object");
  EXPECT_THROW(list.object(4), ert_RangeError);
}

TEST(CollectionTest, CopyIsDeepAndTakesOnlyTheSameClass) {
  const ebs_ObjectList list = SampleList();
  const ebs_ObjectPtr collections[] = {list.clone(), ebs_ObjectArr(list).clone(),
                                       ebs_ObjectFList(list).clone(),
                                       Parse<ebs_ObjectPtr>("ebs_ObjectSet id = 3 ebs_IntObj 3")};
  for (const ebs_ObjectPtr& source : collections) {
    ebs_ObjectRef twin(source->classId());
    twin->copy(*source);
    EXPECT_EQ(TextOf(*twin), TextOf(*source));
    EXPECT_NE(&twin.object<ebs_ObjectCollection>().object(3),
              &source.as<ebs_ObjectCollection>()->object(3));
    EXPECT_TOOLKIT_ERROR(twin->copy(ebs_IntObj()), "::copy( const ebs_Object& objectA ): cannot");
  }
}

TEST(CollectionTest, CanBeAssignedItsOwnElement) {
  for (const char* text :
       {"ebs_ObjectArr { ebs_ObjectArr { NULL NULL } }",
        "ebs_ObjectList { ebs_ObjectList { NULL NULL } }",
        "ebs_ObjectSet { id = 0 ebs_ObjectSet { id = 1 NULL id = 2 NULL } }",
        "ebs_ObjectISet 1.00 { 0 = ebs_ObjectISet 1.00 { 1 = NULL 2 = NULL } }"}) {
    auto reference = Parse<ebs_ObjectRef>(text);
    auto& collection = reference.object<ebs_ObjectCollection>();
    collection.assignFrom(collection.object(0));
    EXPECT_EQ(collection.size(), 2) << text;
  }
}

TEST(ObjectSetTest, SharesAsASetButClonesAsAnObject) {
  ebs_ObjectSet set;
  set.set(7, ebs_IntObj(1));
  set.obtain<ebs_FloatObj>(-2).value(2);
  const ebs_ObjectSet shared = set;
  const ebs_ObjectPtr clone = set.clone();
  EXPECT_TRUE(*clone == set);
  set.set(7, ebs_IntObj(5));
  EXPECT_EQ(shared.object<ebs_IntObj>(7).value(), 5);
  EXPECT_FALSE(*clone == set);

  set.remove(-2);
  set.remove(-2);
  EXPECT_EQ(set.position(7), 0);

  ebs_ObjectSet many;
  std::vector<int32_t> capacities;
  for (int32_t id = 0; id < 129; ++id) {
    many.addId(id);
    if (capacities.empty() || capacities.back() != many.ids().capacity()) {
      capacities.push_back(many.ids().capacity());
    }
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{64, 128, 192}));
  EXPECT_TOOLKIT_ERROR(set.objectRef(-2), "id '-2' is not contained");

  ebs_ObjectISet merged;
  merged.set(3);
  merged = shared;
  EXPECT_TRUE(merged.keys().sameElements({-2, 3, 7}));
}

TEST(SortedSetTest, AgreesWithAMapThroughMergesAndRemovals) {
  std::mt19937 random(5);
  std::map<int64_t, int32_t> expected;
  ebs_ObjectISet set;
  set.fillMergeSizeE = 5;
  for (int32_t i = 0; i < 600; ++i) {
    const int64_t key = static_cast<int64_t>(random() % 80) - 40;
    if (random() % 3 == 0) {
      set.remove(key);
      expected.erase(key);
    } else {
      set.set(key, ebs_IntObj(i));
      expected[key] = i;
    }
    set.checkConsistency();
    ASSERT_LT(set.size() - set.blockSize(), 5);
    ASSERT_EQ(set.size(), expected.size());
    for (const auto& [id, value] : expected) ASSERT_EQ(set.toInt32(id), value);
  }
  const ebs_ObjectISet copy = set;
  EXPECT_EQ(copy.blockSize(), copy.size());
  EXPECT_EQ(copy.key(0), expected.begin()->first);
  EXPECT_TRUE(copy == set);
  set.set(copy.key(0), ebs_FloatObj());
  EXPECT_FALSE(copy == set);
}

TEST(SortedSetTest, InsertionsAndRemovalsLeaveExactFitAndDoubleTheCapacity) {
  ebs_ObjectISet set;
  set.exactFit(true);
  std::vector<int32_t> capacities;
  for (const int64_t key : {5, 3, 9}) {
    set.set(key);
    capacities.push_back(set.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_FALSE(set.exactFit());
  set.exactFit(true);
  set.remove(3);
  EXPECT_FALSE(set.exactFit());
  EXPECT_EQ(set.capacity(), 4);
  EXPECT_EQ(set.key(0), 5);
}

TEST(SortedSetTest, UnboxesValuesAndChecksKeys) {
  auto set =
      Parse<ebs_ObjectSSet>(R"(ebs_ObjectSSet 1.00 interpret { "real" = 0 "text" = "2.5x" })");
  set.merge(Parse<ebs_ObjectSSet>(
      R"(ebs_ObjectSSet 1.00 { "real" = ebs_FloatObj -1.5 "int" = ebs_IntObj 0 })"));
  EXPECT_EQ(set.toDouble("real"), -1.5);
  EXPECT_EQ(set.toFloat("text"), 2.5f);
  EXPECT_FALSE(set.toBool("int"));
  EXPECT_EQ(ebs_unbox<int32_t>(*set.objectRef("text"), ""), 2);
  EXPECT_TOOLKIT_ERROR(set.toBool("text"),
                       "stringA ) const:\ncannot convert 'ebs_StringObj' to bool");
  EXPECT_EQ(ErrorOf([&] { set.toString("none"); }),
            "ert_Error const ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA ) "
            "const:\n'none' is not contained");
  EXPECT_TOOLKIT_ERROR(set.set("a\"b"), "stringA contains '\"'");
}

TEST(ObjectStackTest, ReusesObjectsWithinTheLookAhead) {
  ebs_ObjectStack stack;
  stack.push<ebs_IntObj>().value(1);
  stack.push<ebs_FloatObj>().value(2);
  EXPECT_TOOLKIT_ERROR(stack.pop(3), "Stack size (2) is smaller than sizeA (3).");
  EXPECT_TOOLKIT_ERROR(stack.pop(-1), "Stack size (2) is smaller than sizeA (-1).");
  stack.pop(2);
  {
    const ebs_StackScope scope(stack);
    EXPECT_EQ(stack.push<ebs_FloatObj>().value(), 2);
    EXPECT_EQ(stack.push<ebs_IntObj>().value(), 1);
  }
  stack.lookAheadStepsE = 0;
  EXPECT_EQ(stack.push<ebs_IntObj>().value(), 0);
  stack.pop();
  EXPECT_TOOLKIT_ERROR(stack.pop(), "Stack is empty.");

  const WarningRecorder recorder;
  ebs_ObjectStack().push();
  ASSERT_EQ(recorder.warnings().size(), 1);
  EXPECT_EQ(recorder.warnings()[0].rfind("ert_Error ebs_ObjectStack::~ebs_ObjectStack():\n", 0), 0);
}

TEST(IntAssocTest, FindsPairsBothWaysAndRefusesRepeats) {
  ebs_IntAssoc assoc;
  const auto nameOf = [](int32_t key) { return ebs_String("%c%i", key % 2 ? '\xe4' : 'n', key); };
  for (int32_t i = 0; i < 31; ++i) assoc.add(nameOf(i * 7 % 31), i * 7 % 31);
  ebs_String name;
  for (int32_t key = 0; key < 31; ++key) {
    ASSERT_TRUE(assoc.string(key, name));
    EXPECT_EQ(name, nameOf(key));
    EXPECT_EQ(assoc.key(name), key);
  }
  EXPECT_EQ(assoc.stringAt(0),
            "\xe4"
            "1");  // signed characters: 0xe4 comes before 'n'
  EXPECT_FALSE(assoc.string(31, name) || assoc.contains("n1"));
  EXPECT_TOOLKIT_ERROR(assoc.add("n0", 2), "stringA already contained");
  EXPECT_TOOLKIT_ERROR(assoc.add("new", 2), "keyA already contained");
  EXPECT_TOOLKIT_ERROR(assoc.add("", 40), "string is empty");
}

TEST(StringTest, SortedIndexFindsTheLastEqualOrTheInsertionPointBySignedCharacters) {
  const ert_TmplArr<ebs_String> ascending = {"a", "b", "b", "c"};
  const ert_TmplArr<ebs_String> descending = {"c", "b", "a"};
  const ert_TmplArr<ebs_String> nonAscii = {"\xe4", "a", "b"};  // ascending when signed
  EXPECT_EQ(ebs_sortedIndex("b", ascending), 2);
  EXPECT_EQ(ebs_sortedIndex("bb", ascending), 3);
  EXPECT_EQ(ebs_sortedIndex("b", descending), 1);
  EXPECT_EQ(ebs_sortedIndex("b", {}), 0);
  EXPECT_EQ(ebs_sortedIndex("c", nonAscii), 3);
  EXPECT_EQ(ebs_sortedIndex("\xe5", nonAscii), 1);
}

// A full string array, or any object array, that was set to fit exactly drops that at its next
// append and doubles its capacity from then on; a plain array keeps the flag and grows by one.
TEST(StringTest, AppendingToAStringArrayDoublesItsCapacityAsAnObjectArrayDoes) {
  const auto capacities = [](auto array) {
    array.exactFit(true);
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
      array.append({});
      seen.push_back(array.capacity());
    }
    return std::pair(seen, array.exactFit());
  };
  const std::pair doubling(std::vector<int32_t>{1, 2, 4}, false);
  EXPECT_EQ(capacities(ebs_StringArr()), doubling);
  EXPECT_EQ(capacities(ebs_ObjectArr()), doubling);
  EXPECT_EQ(capacities(ert_TmplArr<ebs_String>()), std::pair(std::vector<int32_t>{1, 2, 3}, true));

  // A string array with room left keeps the flag, and so fits its new size exactly.
  ebs_StringArr roomy;
  roomy.reserve(4);
  roomy.exactFit(true);
  roomy.append("a");
  EXPECT_TRUE(roomy.exactFit());
  EXPECT_EQ(roomy.capacity(), 1);
  roomy.append("b");
  EXPECT_FALSE(roomy.exactFit());
  EXPECT_EQ(roomy.capacity(), 2);
}

TEST(StringTest, ReadsWordsLinesAndUnescapedQuotes) {
  esm_InMemStream in("  # \"s\"t\" x;a\r\n\nb\n");
  ebs_String text;
  text.readWord(in);
  EXPECT_EQ(text, "#");
  EXPECT_EQ(in.value<ebs_String>(), "s");
  text.readUntil(in, ';');
  EXPECT_EQ(text, "t\" x");
  ebs_StringList lines;
  lines.readLines(in);
  EXPECT_TRUE(lines == (ebs_StringList{";a", "", "b"}));
}

}  // namespace
}  // namespace pictor
