// Pools for the small objects that a cache makes and drops at a high rate. Memory returns to the
// system only with the pool. Nothing is locked: a pool belongs to one thread at a time.
//
// A pool table belongs to the one cache store that made it, so the allocators over it hold a plain
// pointer rather than counting their copies, and a freed object's own bytes hold the free list's
// link rather than a link beside them. Neither shows outside: what is handed out, reused and
// freed is the same. Arenas and pools are concrete classes: nothing reaches one through a common
// base.
//
// The cache store is the only user. Its list of states is a vector of pointers to the pooled
// records rather than pooled list nodes; the depth-first visit keeps its frames in a deque, which
// takes them by the block; and the sorted matcher holds its one arc iterator in place, made anew
// on each state. Nothing outside can tell how their memory is taken.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace nlp_fst {

// Cuts pieces from large blocks and never takes one back. The first block is taken with the first
// piece rather than with the arena, so that an arena whose pieces all get blocks of their own
// holds no block it never uses.
class MemoryArena {
 public:
  explicit MemoryArena(size_t block_size) : block_size_(block_size) {}

  // A request for more than a quarter of a block gets a block of its own.
  void* Allocate(size_t size);

 private:
  std::byte* NewBlock(size_t size);

  const size_t block_size_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;  // The unused rest of the current block.
  size_t left_ = 0;
};

// Storage for objects of one size. It runs neither constructors nor destructors.
class MemoryPool {
 public:
  MemoryPool(size_t object_size, size_t objects_per_block);

  void* Allocate() {
    if (free_list_ == nullptr) return arena_.Allocate(link_size_);
    Link* link = free_list_;
    free_list_ = link->next;
    return link;
  }

  void Free(void* object) {
    if (object != nullptr) free_list_ = new (object) Link{free_list_};
  }

 private:
  // What the storage of a freed object holds.
  struct Link {
    Link* next;
  };

  const size_t link_size_;
  MemoryArena arena_;
  Link* free_list_ = nullptr;
};

// One pool for each object size, made on first use.
class MemoryPoolTable {
 public:
  MemoryPool& Pool(size_t object_size) {
    for (const SizedPool& entry : pools_) {
      if (entry.object_size == object_size) return *entry.pool;
    }
    return AddPool(object_size);
  }

 private:
  struct SizedPool {
    size_t object_size;
    std::unique_ptr<MemoryPool> pool;
  };

  MemoryPool& AddPool(size_t object_size);

  std::vector<SizedPool> pools_;  // A handful.
};

// A standard allocator that rounds requests up to 1, 2, 4, ... 64 elements and serves them from a
// pool table, which must outlive it. Larger requests go to the heap.
template <class T>
class PoolAllocator {
 public:
  using value_type = T;

  explicit PoolAllocator(MemoryPoolTable* pool_table) : pool_table_(pool_table) {}
  template <class U>
  PoolAllocator(const PoolAllocator<U>& other) : pool_table_(other.pool_table()) {}

  T* allocate(size_t n) {
    if (n > kMaxPooled) return std::allocator<T>().allocate(n);
    return static_cast<T*>(PoolFor(n).Allocate());
  }

  void deallocate(T* elements, size_t n) {
    if (n > kMaxPooled) return std::allocator<T>().deallocate(elements, n);
    PoolFor(n).Free(elements);
  }

  MemoryPoolTable* pool_table() const { return pool_table_; }
  bool operator==(const PoolAllocator& other) const { return pool_table_ == other.pool_table_; }
  bool operator!=(const PoolAllocator& other) const { return pool_table_ != other.pool_table_; }

 private:
  static constexpr size_t kMaxPooled = 64;

  MemoryPool& PoolFor(size_t n) const {
    size_t size_class = 1;
    while (size_class < n) size_class *= 2;
    return pool_table_->Pool(size_class * sizeof(T));
  }

  MemoryPoolTable* pool_table_;
};

}  // namespace nlp_fst
