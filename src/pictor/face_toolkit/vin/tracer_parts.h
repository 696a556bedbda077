// What the network tracers share: a network held or named in a module file, the sample cut from
// the tracer's image, the conversion of network output to real values, and the two ways an
// output becomes a way point update (an activity element, or row profiles).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vin/net.h"

namespace pictor {

class eim_ByteImage;
class vlf_WayPoint;

// A network reference that may hold the network or an ebs_StringObj naming one in a shared
// ebs_ObjectSSet. The resolved network is not owned.
struct vin_NetSlot {
  // The reference's object unless it is a name (or, with a class, unless it is of that class).
  void resolve(const ebs_ClassId* required = nullptr);
  // When the reference names an object of the shared set (of the class, if given), resolves to
  // it; anything else changes nothing.
  void attach(ebs_Object& shared, const ebs_ClassId* required = nullptr);
  // When the resolved network is the named object of the shared set, drops it.
  void detach(ebs_Object& shared);

  ebs_ObjectRef refE;
  const ebs_Object* resolvedE = nullptr;
};

// The W x H sample around pos: cut when it lies inside the image and warp is off, else warped
// through filterWarp so that pos lands on the sample centre, with the way point's scale and roll
// when warp is on. Scratch comes from the way point's pool.
void vin_sampleImage(const eim_ByteImage& image, vlf_WayPoint& wayPoint, bool warp,
                     const vin_ImageSize& size, vin_Image& sample);
void vin_sampleImage(const eim_ByteImage& image, vlf_WayPoint& wayPoint, bool warp,
                     const vin_ImageSize& size, vin_Int8Image& sample);

// Runs a vin_Net or vin_Int8Net on the sample around the way point and puts the output values,
// as real numbers, into `out`. Throws "missing network" and "invalid network" under the
// signature.
void vin_runOnSample(const ebs_Object* net, const char* signature, const eim_ByteImage& image,
                     vlf_WayPoint& wayPoint, bool warp, ets_FloatVec& out);

// The output values as real numbers, value x 2^exp.
void vin_valuesOf(const vin_Image& output, ets_FloatVec& out);
void vin_valuesOf(const vin_Int8Image& output, ets_FloatVec& out);

// Throws under the signature unless 0 <= index < count; -1 is let through as "unused". The
// indices come from the module file; an index past the output would read outside it.
void vin_requireIndex(const char* signature, const char* name, int32_t index, int32_t count);

// The activity stage: the value is added to the activity, the way point accepted when that
// exceeds the threshold, and the confidence grows by margin + 1, or 1 / (1 - margin).
void vin_addActivity(vlf_WayPoint& wayPoint, float value, float rejThr);

// Row profiles of a W x H output in row order. Each row's weights max(0, value - zero act) over
// columns at -1 ... 1 give a centroid t / e with e = ground act + the weight sum (t itself when
// e <= 0); `centroids` gets the H centroids and the result is the total of e.
double vin_rowProfiles(const ets_FloatVec& values, int32_t width, int32_t height, float zeroAct,
                       float groundAct, ets_FloatVec& centroids);

// Per-row factors, then offsets; empty ones are skipped. Throws under the signature when a
// non-empty one has fewer elements than there are rows, which would be read past their end.
void vin_scaleRows(const char* signature, const ets_FloatVec& diag, const ets_FloatVec& offs,
                   ets_FloatVec& centroids);

// The row tracers' activity stage: activity += mass x wpa scl, accepted when above rej thr,
// confidence += activity / rej thr (1 when rej thr <= 0).
void vin_addMass(vlf_WayPoint& wayPoint, double mass, float wpaScl, float rejThr);

}  // namespace pictor
