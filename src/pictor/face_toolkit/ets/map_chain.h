// What the chains of point maps and of vector maps share.
#pragma once

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

template <class Chain>
void ets_describeChain(ebs_Schema<Chain>& s) {
  s.version(100);
  s.field("map arr ref = ", &Chain::mapArrRefE);
  s.template assignFrom<ebs_ObjectCollection>(
      [](Chain& self, const ebs_ObjectCollection& maps) { self.mapArrRefE = maps; });
}

template <class Map, class Vec>
Vec ets_applyChain(const ebs_ObjectRef& collection, Vec vec) {
  if (collection.empty()) return vec;
  const auto& maps = collection.object<ebs_ObjectCollection>();
  for (int32_t i = 0; i < maps.size(); ++i) vec = maps.object<Map>(i).apply(vec);
  return vec;
}

}  // namespace pictor
