// The store of the states that a transducer has computed on demand, kept within a size limit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vocalis/fst/arc_list.h"
#include "vocalis/fst/cache/memory_pool.h"
#include "vocalis/fst/settings.h"
#include "vocalis/fst/state_map.h"

namespace nlp_fst {

struct CacheOptions {
  CacheOptions() = default;
  CacheOptions(bool gc, uint32_t gc_limit) : gc(gc), gc_limit(gc_limit) {}

  // For a transducer that is read one state at a time: a single record serves them all, until two
  // are needed at once.
  static CacheOptions Minimal() { return CacheOptions(true, 0); }

  bool gc = Settings().fst_default_cache_gc;                  // Whether states may be dropped.
  uint32_t gc_limit = Settings().fst_default_cache_gc_limit;  // Bytes.
};

// Bits of CacheState::flags. Bit 4 is free: whether a state is counted in the cache's size is
// its counted_bytes, not a flag.
//
// The compact transducers of the core cache their states here as the delayed algorithms above the
// core do, so the cache belongs to the core, and its names (the flags, FindState and MutableState,
// HasFinal and HasArcs) are the ones the core gives it; the algorithms use the same names.
inline constexpr uint8_t kFinalCached = 1;
inline constexpr uint8_t kArcsCached = 2;
inline constexpr uint8_t kRecentlyUsed = 8;  // Since the last collection.

template <class A>
struct CacheState {
  explicit CacheState(MemoryPoolTable* pools) : arcs(PoolAllocator<A>(pools)) {}

  StateId id = kNoStateId;
  typename A::Weight final_weight = A::Weight::Zero();
  ArcList<A, PoolAllocator<A>> arcs;
  size_t counted_bytes = 0;  // Its share of the cache's size.
  int ref_count = 0;         // The arc iterators that are reading it.
  uint8_t flags = 0;
};

// A record stays valid until another state is asked for through MutableState, and beyond that for
// as long as its ref_count is not 0.
//
// A record keeps its id and the bytes it is counted for in place of a slot number and a counted
// flag, and the records in order of making in place of a list of slots; the cache that the store
// serves finds, drops and counts the same states either way. The collection is part of this store
// rather than a layer of its own above a store of records, since no store goes without it.
template <class A>
class DefaultCacheStore {
 public:
  using State = CacheState<A>;

  static constexpr size_t kMinCacheLimit = 8096;
  // A collection frees states until the cache is this full.
  static constexpr float kCollectFraction = 0.666f;

  explicit DefaultCacheStore(const CacheOptions& options)
      : gc_(options.gc),
        reuse_first_(options.gc_limit == 0),
        cache_limit_(std::max<size_t>(options.gc_limit, kMinCacheLimit)) {}
  DefaultCacheStore(const DefaultCacheStore&) = delete;
  DefaultCacheStore& operator=(const DefaultCacheStore&) = delete;
  ~DefaultCacheStore() {
    for (State* state : oldest_first_) Destroy(state);
  }

  // The record of `s`, or null.
  State* FindState(StateId s) const {
    return first_state_ && first_state_->id == s ? first_state_ : ValueAt(by_id_, s, nullptr);
  }

  // The record of `s`, made if need be; making one may drop others.
  State* MutableState(StateId s) {
    if (State* state = FindState(s)) {
      // The single record goes uncounted while it serves alone. Once an iterator has made the
      // store give that up, the record counts from the next time that it is asked for here.
      if (state->counted_bytes == 0) Account(state);
      return state;
    }
    if (reuse_first_ && (first_state_ == nullptr || first_state_->ref_count == 0)) {
      return ReuseFirstState(s);
    }
    reuse_first_ = false;
    State* state = GrowTo(by_id_, s, nullptr) = Create(s);
    Account(state);
    return state;
  }

  // Brings the cache's size up to date with the arcs of `state`, and drops others if it is too big.
  void Account(State* state) {
    if (!gc_ || reuse_first_) return;
    const size_t bytes = sizeof(State) + state->arcs.size() * sizeof(A);
    cache_size_ += bytes - state->counted_bytes;
    state->counted_bytes = bytes;
    if (cache_size_ > cache_limit_) Collect(state);
  }

  size_t num_cached_states() const { return oldest_first_.size(); }
  size_t cache_size() const { return cache_size_; }
  size_t cache_limit() const { return cache_limit_; }

 private:
  State* Create(StateId s) {
    State* state = new (PoolAllocator<State>(&pools_).allocate(1)) State(&pools_);
    state->id = s;
    return oldest_first_.emplace_back(state);
  }

  void Destroy(State* state) {
    state->~State();
    PoolAllocator<State>(&pools_).deallocate(state, 1);
  }

  State* ReuseFirstState(StateId s) {
    constexpr size_t kReusedArcCapacity = 128;
    if (first_state_ == nullptr) {
      first_state_ = Create(s);
      first_state_->arcs.Reserve(kReusedArcCapacity);
    }
    first_state_->id = s;
    first_state_->final_weight = A::Weight::Zero();
    first_state_->arcs.Clear();
    first_state_->flags = 0;
    return first_state_;
  }

  // States in recent use go only if the others are not enough. If what must stay is still too
  // much, the limit gives way.
  //
  // The limit is never below kMinCacheLimit, so the target is never below 5391 bytes: doubling
  // always ends, and there is no case of a target of 0 that nothing could be freed down to.
  void Collect(const State* current) {
    auto target = static_cast<size_t>(kCollectFraction * static_cast<float>(cache_limit_));
    Sweep(current, target);
    if (cache_size_ > target) Sweep(current, target);
    while (cache_size_ > target) {
      cache_limit_ *= 2;
      target *= 2;
    }
  }

  // Drops idle states, oldest first, down to `target` bytes. A recently used one only loses that
  // mark, and so falls to the next sweep.
  void Sweep(const State* current, size_t target) {
    size_t kept = 0;
    for (State* state : oldest_first_) {
      const bool idle = state != current && state->ref_count == 0;
      if (cache_size_ > target && idle && !(state->flags & kRecentlyUsed)) {
        Drop(state);
      } else {
        state->flags &= ~kRecentlyUsed;
        oldest_first_[kept++] = state;
      }
    }
    oldest_first_.resize(kept);
  }

  void Drop(State* state) {
    const size_t size = state->counted_bytes;
    CHECK(size <= cache_size_);
    cache_size_ -= size;
    (state == first_state_ ? first_state_ : by_id_[state->id]) = nullptr;
    Destroy(state);
  }

  MemoryPoolTable pools_;
  std::vector<State*> by_id_;
  std::vector<State*> oldest_first_;  // Owns the records.
  const bool gc_;
  bool reuse_first_;
  State* first_state_ = nullptr;  // The reused record. It is not in by_id_.
  size_t cache_limit_;
  size_t cache_size_ = 0;
};

}  // namespace nlp_fst
