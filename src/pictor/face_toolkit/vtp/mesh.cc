#include "pictor/face_toolkit/vtp/mesh.h"

#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_Mesh);

void vtp_Mesh::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("pos arr =       ", &Self::posArrE);
  s.field("id arr =        ", &Self::idArrE);
  s.field("sym map =       ", &Self::symMapE);
  s.field("triag arr =     ", &Self::triagArrE);
  s.field("principal alt = ", &Self::principalAltE);
  s.afterRead([](Self& self) { self.checkStored(); });
}

// A stored mesh whose arrays differ in length, or whose partners and triangles name vertices it
// does not have, would send every later operation past the end of its arrays: it is refused.
void vtp_Mesh::checkStored() const {
  constexpr const char* kSignature = "esm_InStream& vtp_Mesh::read( esm_InStream& inA )";
  const int32_t n = vertexCount();
  if (idArrE.size() != n || symMapE.size() != n) {
    throw ert_Error("%s:\n%i positions, %i ids and %i partners", kSignature, n, idArrE.size(),
                    symMapE.size());
  }
  for (int32_t v = 0; v < n; ++v) {
    if (symMapE[v] < -1 || symMapE[v] >= n) {
      throw ert_Error("%s:\npartner %i of vertex %i outside the mesh", kSignature, symMapE[v], v);
    }
  }
  for (int32_t i = 0; i < triangleCount(); ++i) {
    const ets_Int3DVec& t = triagArrE[i];
    for (int32_t k = 0; k < 3; ++k) {
      if (t[k] < 0 || t[k] >= n) {
        throw ert_Error("%s:\ntriangle %i names vertex %i of %i", kSignature, i, t[k], n);
      }
    }
  }
}

vtp_Mesh::vtp_Mesh() : principalAltE(ets_Float3DAlt::identity()) {}

void vtp_Mesh::clear() {
  posArrE.release();
  idArrE.release();
  symMapE.release();
  triagArrE.release();
}

namespace {

bool contains(const ets_Int3DVec& triangle, int32_t index) {
  return triangle.x == index || triangle.y == index || triangle.z == index;
}

bool containsEdge(const ets_Int3DVec& triangle, int32_t a, int32_t b) {
  return contains(triangle, a) && contains(triangle, b);
}

void replace(ets_Int3DVec& triangle, int32_t from, int32_t to) {
  for (int32_t k = 0; k < 3; ++k) {
    if (triangle[k] == from) triangle[k] = to;
  }
}

ets_Int3DVec rotated(const ets_Int3DVec& t) { return {t.y, t.z, t.x}; }

}  // namespace

int32_t vtp_Mesh::addVertex(const ets_Float3DVec& pos, int32_t id) {
  posArrE.append(pos);
  idArrE.append(id);
  symMapE.append(-1);
  return vertexCount() - 1;
}

void vtp_Mesh::splitEdge(const ets_Int2DVec& edge, const ets_Float3DVec& pos, int32_t id) {
  const int32_t added = addVertex(pos, id);
  const int32_t existing = triangleCount();
  for (int32_t i = 0; i < existing; ++i) {
    if (!containsEdge(triagArrE[i], edge.x, edge.y)) continue;
    ets_Int3DVec copy = triagArrE[i];
    replace(triagArrE[i], edge.x, added);
    replace(copy, edge.y, added);
    triagArrE.append(copy);
  }
}

void vtp_Mesh::splitTriangle(int32_t index, const ets_Float3DVec& pos, int32_t id) {
  const int32_t added = addVertex(pos, id);
  ets_Int3DVec second = triagArrE.at(index);
  ets_Int3DVec third = second;
  second.y = added;
  third.z = added;
  triagArrE[index].x = added;
  triagArrE.append(second);
  triagArrE.append(third);
}

bool vtp_Mesh::removeVertex(int32_t index) {
  if (index < 0 || index >= vertexCount()) return false;
  for (int32_t i = 0; i < triangleCount();) {
    if (!contains(triagArrE[i], index)) {
      ++i;
      continue;
    }
    triagArrE[i] = triagArrE.back();
    triagArrE.size(triangleCount() - 1, true);
  }
  // The partners of the removed vertex have none now; otherwise they would point at the vertex
  // that moves into its place.
  for (int32_t& partner : symMapE) {
    if (partner == index) partner = -1;
  }
  const int32_t last = vertexCount() - 1;
  posArrE[index] = posArrE[last];
  idArrE[index] = idArrE[last];
  symMapE[index] = symMapE[last];
  posArrE.size(last, true);
  idArrE.size(last, true);
  symMapE.size(last, true);
  for (int32_t& partner : symMapE) {
    if (partner == last) partner = index;
  }
  for (ets_Int3DVec& triangle : triagArrE) replace(triangle, last, index);
  return true;
}

bool vtp_Mesh::commonSurface(const ets_Int3DVec& t1, const ets_Int3DVec& t2) {
  const auto noCommonEdge = [&] {
    return ert_Error(
        "%s:\ntriangles (%i,%i,%i) and (%i,%i,%i) have no common edge",
        "bool vtp_Mesh::commonSurface( const ets_Int3DVec& t1A, const ets_Int3DVec& t2A )", t1.x,
        t1.y, t1.z, t2.x, t2.y, t2.z);
  };
  ets_Int3DVec a = t1;
  ets_Int3DVec b = t2;
  bool aligned = false;
  for (int32_t turn = 0; turn < 3 && !aligned; ++turn) {
    aligned = a.x == b.x || a.y == b.y;
    if (!aligned) b = rotated(b);
  }
  if (!aligned) throw noCommonEdge();
  for (int32_t turn = 0; turn < 3 && a.x != b.x; ++turn) {
    a = rotated(a);
    b = rotated(b);
  }
  if (a.y == b.y || a.z == b.z) return false;
  if (a.y == b.z || a.z == b.y) return true;
  throw noCommonEdge();
}

float vtp_Mesh::distance(int32_t id1, int32_t id2) const {
  constexpr const char* kSignature = "float vtp_Mesh::distance( int32 id1A, int32 id2A ) const";
  const int32_t index1 = idArrE.index(id1);
  if (index1 >= vertexCount()) throw ert_Error("%s:\nid1 (%i) not in mesh", kSignature, id1);
  const int32_t index2 = idArrE.index(id2);
  if (index2 >= vertexCount()) throw ert_Error("%s:\nid2 (%i) not in mesh", kSignature, id2);
  return static_cast<float>((posArrE[index1] - posArrE[index2]).norm());
}

int32_t vtp_Mesh::findTriangle(const ets_Float2DVec& pos) const {
  for (int32_t i = 0; i < triangleCount(); ++i) {
    const ets_Int3DVec& t = triagArrE[i];
    const ets_Float3DVec p[3] = {posArrE[t.x], posArrE[t.y], posArrE[t.z]};
    if (vtp_normal(p[0], p[1], p[2]).z <= 0) continue;
    int32_t positive = 0;
    int32_t negative = 0;
    for (int32_t k = 0; k < 3; ++k) {
      const ets_Float2DVec side = p[(k + 1) % 3].xy() - p[k].xy();
      const float turn = side.cross(pos - p[k].xy());
      positive += turn > 0;
      negative += turn < 0;
    }
    if (positive == 3 || negative == 3) return i;
  }
  return -1;
}

ets_FloatRect vtp_Mesh::boundingBox() const {
  ets_FloatRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (const ets_Float3DVec& p : posArrE) {
    box.vecMin.x = std::min(box.vecMin.x, p.x);
    box.vecMin.y = std::min(box.vecMin.y, p.y);
    box.vecMax.x = std::max(box.vecMax.x, p.x);
    box.vecMax.y = std::max(box.vecMax.y, p.y);
  }
  return box;
}

ets_Float3DVec vtp_Mesh::center() const {
  if (posArrE.empty()) return {};
  ets_Double3DVec sum;
  for (const ets_Float3DVec& p : posArrE) sum += ets_Double3DVec(p);
  return ets_Float3DVec(sum * (1.0 / vertexCount()));
}

void vtp_Mesh::translate(const ets_Float3DVec& offset) {
  for (ets_Float3DVec& p : posArrE) p += offset;
  principalAltE.vec += offset;
}

void vtp_Mesh::transform(const ets_Float3DAlt& alt) {
  for (ets_Float3DVec& p : posArrE) p = alt * p;
  principalAltE = alt * principalAltE;
}

void vtp_Mesh::transform(const ets_Float3DMat& mat, const ets_Float3DVec* center) {
  const ets_Float3DVec c = center ? *center : ets_Float3DVec();
  transform(ets_Float3DAlt::taking(c, c, mat));
}

void vtp_Mesh::scale(float factor, const ets_Float3DVec* center) {
  transform(ets_Float3DMat::scaling(factor), center);
}

void vtp_Mesh::map(const ege_RBFMap3D& map) {
  for (ets_Float3DVec& p : posArrE) {
    ets_Float3DVec mapped;
    map.map(p, mapped);
    p = mapped;
  }
  principalAltE = map.alt() * principalAltE;
}

ege_RBFMap3D vtp_Mesh::fitToGraph(const egp_SpatialGraph& graph) {
  ege_Cluster3D source;
  ege_Cluster3D destination;
  for (int32_t i = 0; i < vertexCount(); ++i) {
    if (idArrE[i] == -1) continue;
    if (const egp_SpatialNode* node = graph.findNode(idArrE[i])) {
      source.append(posArrE[i]);
      destination.append(node->posE);
    }
  }
  ege_RBFMap3D warp;
  warp.type(ege_RBF_LINEAR);
  warp.altType(ets_RIGID);
  warp.srcCluster(source, true);
  warp.dstCluster(destination, true);
  warp.init();
  map(warp);
  principalAltE.mat = graph.principalMatE;
  principalAltE.vec = graph.center();
  return warp;
}

egp_SpatialGraph vtp_Mesh::toGraph(bool edges) const {
  egp_SpatialGraph graph;
  for (int32_t i = 0; i < vertexCount(); ++i) {
    if (edges || idArrE[i] >= 0) graph.appendNode(idArrE[i], posArrE[i]);
  }
  if (edges) {
    for (const ets_Int3DVec& t : triagArrE) {
      graph.addEdge(t.x, t.y);
      graph.addEdge(t.y, t.z);
      graph.addEdge(t.z, t.x);
    }
  }
  graph.principalMatE = principalAltE.mat;
  return graph;
}

bool vtp_Mesh::symTriangle(int32_t index, ets_Int3DVec& triangle) const {
  const ets_Int3DVec& own = triagArrE.at(index);
  const ets_Int3DVec partners(symMapE[own.x], symMapE[own.y], symMapE[own.z]);
  if (partners.x < 0 || partners.y < 0 || partners.z < 0) return false;
  triangle = partners;
  return true;
}

bool vtp_Mesh::isBorderEdge(int32_t a, int32_t b) const {
  int32_t count = 0;
  for (const ets_Int3DVec& t : triagArrE) count += containsEdge(t, a, b);
  return count <= 1;
}

bool vtp_Mesh::extend(const ets_Float2DVec& from, const ets_Float2DVec& to, int32_t id) {
  const int32_t start = findTriangle(from);
  if (start == -1) return false;
  const int32_t target = findTriangle(to);
  if (target == -1) return extendOutward(start, from, to, id);
  return closeGap(start, target);
}

// The new vertex lies where `to` meets the plane of the start triangle; the new triangle takes
// the first border edge of that triangle which the way from `from` to `to` crosses.
bool vtp_Mesh::extendOutward(int32_t start, const ets_Float2DVec& from, const ets_Float2DVec& to,
                             int32_t id) {
  const ets_Int3DVec t = triagArrE[start];
  const ets_Float3DVec p0 = posArrE[t.x];
  const ets_Float3DVec n = vtp_normal(p0, posArrE[t.y], posArrE[t.z]);
  const ets_Int2DVec origin(static_cast<int32_t>(from.x), static_cast<int32_t>(from.y));
  const ets_Float2DVec way = to - from;
  const ets_Int2DVec step(static_cast<int32_t>(way.x), static_cast<int32_t>(way.y));
  const ets_Int2DVec across(step.y, -step.x);
  const int32_t added = vertexCount();
  const ets_Int3DVec candidates[3] = {{t.y, t.x, added}, {added, t.z, t.y}, {t.z, added, t.x}};
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t a = t[k];
    const int32_t b = t[(k + 1) % 3];
    const ets_Float3DVec p = posArrE[a];
    const ets_Float3DVec q = posArrE[b];
    const ets_Int2DVec corner(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
    const int32_t u = (origin.x - corner.x) * across.x + (origin.y - corner.y) * across.y;
    const float h = (q.x - p.x) * across.x + (q.y - p.y) * across.y;
    if (!(u * h > 0 && std::abs(static_cast<float>(u)) < std::abs(h) && isBorderEdge(a, b))) {
      continue;
    }
    triagArrE.append(candidates[k]);
    const float z = p0.z + ((p0.x - to.x) * n.x + (p0.y - to.y) * n.y) / n.z;
    addVertex({to.x, to.y, z}, id);
    return true;
  }
  return false;
}

// Two triangles that share one vertex get the triangle between them, oriented like both.
bool vtp_Mesh::closeGap(int32_t start, int32_t target) {
  const ets_Int3DVec d = triagArrE[start];
  const ets_Int3DVec f = triagArrE[target];
  int32_t shared = -1;
  int32_t sharedCount = 0;
  for (int32_t k = 0; k < 3; ++k) {
    if (contains(f, d[k])) {
      shared = d[k];
      ++sharedCount;
    }
  }
  if (sharedCount != 1) return false;
  const auto borderPartner = [&](const ets_Int3DVec& t) {
    int32_t partner = -1;
    for (int32_t k = 0; k < 3; ++k) {
      if (t[k] != shared && isBorderEdge(shared, t[k])) partner = t[k];
    }
    return partner;
  };
  const int32_t p = borderPartner(d);
  const int32_t b = borderPartner(f);
  if (p == -1 || b == -1 || p == b) return false;
  ets_Int3DVec candidate(shared, p, b);
  if (!commonSurface(d, candidate)) candidate = {shared, b, p};
  if (!commonSurface(f, candidate)) return false;
  triagArrE.append(candidate);
  return true;
}

ets_Float3DMat vtp_withoutScale(ets_Float3DMat mat) {
  const double root = std::cbrt(std::abs(double{mat.det()}));
  // A singular matrix divided by its root of 0 would become infinities and NaN.
  if (root == 0) return mat;
  for (auto& row : mat.m) {
    for (float& value : row) value = static_cast<float>(value / root);
  }
  return mat;
}

}  // namespace pictor
