#include "pictor/face_toolkit/ets/geometry/vectors.h"

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/geometry/tuple_stream.h"

namespace pictor {
namespace {

template <class T>
const char* nameFor(const char* ofFloat, const char* ofDouble, const char* ofInt) {
  return std::is_integral_v<T> ? ofInt : std::is_same_v<T, float> ? ofFloat : ofDouble;
}

}  // namespace

template <>
ets_Int2DVec& ets_Int2DVec::import(const ets_Float2DVec& source, ebs_FloatConvType type) {
  const ets_Double2DVec wide(source);
  switch (type) {
    case ebs_CONV_ROUND:
      return *this = ets_Double2DVec(std::floor(wide.x + 0.5), std::floor(wide.y + 0.5));
    case ebs_CONV_FLOOR:
      return *this = ets_Double2DVec(std::floor(wide.x), std::floor(wide.y));
    case ebs_CONV_CEIL:
      return *this = ets_Double2DVec(std::ceil(wide.x), std::ceil(wide.y));
  }
  throw ert_Error(
      "ets_Int2DVec& ets_Int2DVec::import( const ets_Float2DVec& float2DVecA, ebs_FloatConvType "
      "convTypeA ): unhandled conversion type");
}

template <class T>
const ebs_ClassId& ets_Tmpl2DVec<T>::classId() {
  return ebs_classId(nameFor<T>("ets_Float2DVec", "ets_Double2DVec", "ets_Int2DVec"));
}

template <class T>
void ets_Tmpl2DVec<T>::write(esm_OutStream& out) const {
  ets_writeTuple<2>(out, *this);
}

template <class T>
void ets_Tmpl2DVec<T>::read(esm_InStream& in) {
  ets_readTuple<2>(in, *this);
}

template <class T>
const ebs_ClassId& ets_Tmpl3DVec<T>::classId() {
  return ebs_classId(nameFor<T>("ets_Float3DVec", "ets_Double3DVec", "ets_Int3DVec"));
}

template <class T>
void ets_Tmpl3DVec<T>::write(esm_OutStream& out) const {
  ets_writeTuple<3>(out, *this);
}

template <class T>
void ets_Tmpl3DVec<T>::read(esm_InStream& in) {
  ets_readTuple<3>(in, *this);
}

template struct ets_Tmpl2DVec<float>;
template struct ets_Tmpl2DVec<double>;
template struct ets_Tmpl2DVec<int32_t>;
template struct ets_Tmpl3DVec<float>;
template struct ets_Tmpl3DVec<double>;
template struct ets_Tmpl3DVec<int32_t>;

}  // namespace pictor
