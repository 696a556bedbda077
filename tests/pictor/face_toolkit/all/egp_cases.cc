#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample(R"(egp_RawGraph 1.00 raw tag = two nodes
        number of nodes = 2
        node index 0: id = 4 group bit field = 0X1
        node index 1: id = 9 group bit field = no groups
        number of edges = 1 edge index 0: connection 1, 0)"),
    RoundTripSample(R"(egp_SpatialGraph 1.01 raw tag = "" spatial tag = ""
        principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )
        nodes: id = 4 bf = 0X1 pos = ( 1, 2, 3 ) id = 9 bf = 0X0 pos = ( 4, 5, 6 ) end_of_nodes
        edges: connection 1, 0 end_of_edges)"),
    RoundTripSample(R"(egp_ObjGraph 1.00 raw tag = a
        spatial tag = b
        obj tag = c
        principal matrix = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )
        number of nodes = 1 node index 0: id = 4 group bit field = 0X1 position ( 1, 2 ) NULL
        number of edges = 1 edge index 0: connection 0, 0)"),
};

}  // namespace
}  // namespace pictor
