#include "pictor/face_toolkit/ets/geometry/affine.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

template <class Other, class Alt>
void describeAlt(ebs_Schema<Alt>& s) {
  s.field("mat = ", &Alt::mat);
  s.field("vec = ", &Alt::vec);
  s.template assignFrom<Other>([](Alt& self, const Other& other) { self = Alt(other); });
  s.tightConvertText();
}

template <class Alt>
bool equalAlts(const Alt& alt, const ebs_Object& object) {
  const Alt* other = ebs_cast<Alt>(&object);
  return other && alt.vec == other->vec && alt.mat == other->mat;
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ets_Float2DAlt);

void ets_Float2DAlt::describe(ebs_Schema<Self>& s) { describeAlt<ets_Float3DAlt>(s); }

ets_Float2DAlt::ets_Float2DAlt(const ets_Float3DAlt& alt) : ets_Float2DAlt(alt.xy()) {}

const ets_VectorMap2D& ets_Float2DAlt::map(const ets_Float2DVec& in, ets_Float2DVec& out) const {
  out = mat * in + vec;
  return *this;
}

bool ets_Float2DAlt::equals(const ebs_Object& other) const { return equalAlts(*this, other); }

ets_Float2DAlt& ets_Float2DAlt::invert() {
  vec = -(mat.invert() * vec);
  return *this;
}

ets_Float2DAlt& ets_Float2DAlt::setRotation(float angle, const ets_Float2DVec& center) {
  return *this = taking(center, center, ets_Float2DMat().setRotation(angle));
}

ets_Float2DAlt& ets_Float2DAlt::setScale(float factor, const ets_Float2DVec& center) {
  return *this = taking(center, center, ets_Float2DMat::scaling(factor));
}

EBS_DEFINE_VALUE_CLASS(ets_Float3DAlt);

void ets_Float3DAlt::describe(ebs_Schema<Self>& s) {
  describeAlt<ets_Float2DAlt>(s);
  s.reader(&Self::readEitherForm);
}

void ets_Float3DAlt::readEitherForm(esm_InStream& in) {
  Base::read(in);
  if (in.isText() && in.lookAhead("center")) {
    const auto center = in.label("center =").value<ets_Float3DVec>();
    setScale(in.label("scale =").value<float>(), center);
  } else {
    in.field("mat =", mat);
    in.field("vec =", vec);
  }
}

const ets_VectorMap3D& ets_Float3DAlt::map(const ets_Float3DVec& in, ets_Float3DVec& out) const {
  out = mat * in + vec;
  return *this;
}

bool ets_Float3DAlt::equals(const ebs_Object& other) const { return equalAlts(*this, other); }

ets_Float3DAlt& ets_Float3DAlt::invert() {
  vec = -(mat.invert() * vec);
  return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setScale(float factor, const ets_Float3DVec& center) {
  return *this = taking(center, center, ets_Float3DMat::scaling(factor));
}

ets_Float2DAlt ets_Float3DAlt::xy() const {
  return {vec.xy(), {mat.m[0][0], mat.m[0][1], mat.m[1][0], mat.m[1][1]}};
}

ets_Float3DAlt& ets_Float3DAlt::setXY(const ets_Float2DAlt& alt) {
  for (int32_t r = 0; r < 2; ++r) {
    std::copy_n(alt.mat.m[r], 2, mat.m[r]);
    vec[r] = alt.vec[r];
  }
  return *this;
}

}  // namespace pictor
