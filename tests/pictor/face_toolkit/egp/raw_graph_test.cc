#include "pictor/face_toolkit/egp/raw_graph.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

std::vector<int> Values(const ebs_IntArr& values) { return {values.begin(), values.end()}; }

egp_RawGraph Chain(std::initializer_list<int> ids) {
  egp_RawGraph graph;
  for (const int id : ids) graph.appendNode().idE = id;
  for (int i = 1; i < graph.nodeCount(); ++i) graph.addEdge(i - 1, i);
  return graph;
}

TEST(RawGraphTest, CreationByIdKnowsItsTable) {
  egp_initLib();
  const std::unique_ptr<ebs_Object> graph(egp_create(0x700E));
  EXPECT_EQ(graph->classId(), egp_SpatialGraph::staticClassId());
  EXPECT_TOOLKIT_ERROR(egp_create(0x7001), "creation of class 'egp_BunchGraph' is disabled");
  EXPECT_TOOLKIT_ERROR(egp_create(0x701A), "cannot create class of type number '28698'");
}

TEST(RawGraphTest, EdgesFollowInsertionsAndAreNotDoubled) {
  egp_RawGraph graph = Chain({5, 6});
  graph.insertNode(0).idE = 4;
  EXPECT_EQ(graph.edge(0).index1E, 1);
  EXPECT_EQ(graph.edge(0).index2E, 2);
  EXPECT_EQ(graph.addEdge(2, 1), 0);
  EXPECT_EQ(graph.edgeCount(), 1);
  EXPECT_EQ(Values(graph.indexArrOfIds(ebs_IntArr{6, 9, 4})), (std::vector<int>{2, -1, 0}));
  EXPECT_THROW(graph.addEdge(0, 3), ert_RangeError);

  graph.setEdgeCount(2);
  ASSERT_EQ(graph.edgeCount(), 2);
  EXPECT_TRUE(graph.edge(1) == egp_Edge{});
  EXPECT_THROW(Chain({}).setEdgeCount(1), ert_RangeError);
}

TEST(RawGraphTest, EdgesCountedInAdvanceAreSetInTurn) {
  egp_RawGraph graph = Chain({5, 6, 7});
  graph.setEdgeCount(2);
  graph.setEdge(0, {2, 1});
  graph.setEdge(1, {0, 2});
  EXPECT_TRUE(graph.edge(0) == (egp_Edge{2, 1}));
  EXPECT_TRUE(graph.edge(1) == (egp_Edge{0, 2}));
  EXPECT_EQ(graph.addEdge(1, 2), 0);

  // Nothing that names a missing edge or node is stored.
  for (const auto& [index, edge] : std::vector<std::pair<int32_t, egp_Edge>>{
           {2, {0, 1}}, {-1, {0, 1}}, {0, {0, 3}}, {1, {-1, 0}}}) {
    EXPECT_THROW(graph.setEdge(index, edge), ert_RangeError) << index;
  }
  EXPECT_TRUE(graph.edge(0) == (egp_Edge{2, 1}));
  EXPECT_TRUE(graph.edge(1) == (egp_Edge{0, 2}));

  graph.setEdgeCount(-3);
  EXPECT_EQ(graph.edgeCount(), 0);
}

TEST(RawGraphTest, SubGraphsKeepTheEdgesInside) {
  const egp_RawGraph source = Chain({10, 11, 12, 13});
  egp_RawGraph byIndex = Chain({1, 2, 3});  // replaced whole
  egp_RawGraph wider = source;
  wider.addEdge(1, 3);
  ebs_IntArr chosen;
  ASSERT_TRUE(byIndex.subGraph(wider, ebs_IntArr{3, 1, 3}, egp_NODE_INDEX, &chosen));
  EXPECT_EQ(Values(chosen), (std::vector<int>{1, 3}));
  ASSERT_EQ(byIndex.nodeCount(), 2);
  EXPECT_EQ(byIndex.node(0).idE, 11);
  ASSERT_EQ(byIndex.edgeCount(), 1);
  EXPECT_EQ(byIndex.edge(0).index2E, 1);

  egp_RawGraph byId;
  ASSERT_TRUE(byId.subGraph(source, ebs_IntArr{12, 12, 10}, egp_NODE_ID));
  EXPECT_EQ(byId.nodeCount(), 2);
  EXPECT_EQ(byId.node(1).idE, 12);
}

TEST(RawGraphTest, AssigningAnEqualGraphKeepsItsNodes) {
  egp_RawGraph target = Chain({1, 2});
  const egp_RawNode* first = &target.node(0);
  target = Chain({1, 2});
  EXPECT_EQ(&target.node(0), first);
  target = Chain({1, 3});
  EXPECT_EQ(target.node(1).idE, 3);
  EXPECT_TRUE(target.equal(Chain({7, 8}), egp_EQUAL_TOPOLOGY));
  EXPECT_TOOLKIT_ERROR(target.equal(Chain({}), static_cast<egp_EqualType>(2)),
                       "undefined equality type");
  EXPECT_TOOLKIT_ERROR(target.assignFrom(ebs_IntArr()),
                       "ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : "
                       "cannot convert class 'ebs_IntArr&' into 'egp_RawGraph&'");
  EXPECT_TOOLKIT_ERROR(static_cast<egp_Graph&>(target).egp_Graph::operator=(ebs_IntArr()),
                       "ebs_Object& egp_Graph::operator=( const ebs_Object& objectA ): cannot "
                       "convert class 'ebs_IntArr&' into 'egp_Graph&'");
}

TEST(RawGraphTest, NodesWithoutGroupsReadWithTheNodeBit) {
  const auto graph = Parse<egp_RawGraph>(
      "egp_RawGraph 1.00 raw tag = chain\nnumber of nodes = 1 node index 0: egp_RawNode id = 4 "
      "group bit field = no groups\nnumber of edges = 0");
  EXPECT_EQ(graph.rawTagE, "chain");
  EXPECT_EQ(graph.node(0).bfE.word(), 0x80000000u);
  EXPECT_TOOLKIT_ERROR(Parse<egp_RawGraph>("egp_RawGraph 1.00 raw tag = x\nnumber of nodes = 1 "
                                           "node index 2: egp_RawNode id = 4 group bit field = "
                                           "0X1 number of edges = 0"),
                       "wrong node index '2' read; '0' expected");
  EXPECT_TRUE(Parse<egp_RawGraph>(BinaryOf(Chain({3, 4, 5}))) == Chain({3, 4, 5}));
}

}  // namespace
}  // namespace pictor
