#include "vocalis/storage/trie/marisa_trie.h"

#include <marisa.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "base/logging.h"

namespace speech {
namespace {

// The library reads a mapped image through typed pointers, which 32-bit ARM wants aligned.
constexpr uintptr_t kImageAlignment = 4;

const char* ErrorName(marisa::ErrorCode code) {
  static constexpr const char* kNames[] = {
      "MARISA_OK",           "MARISA_STATE_ERROR", "MARISA_NULL_ERROR",   "MARISA_BOUND_ERROR",
      "MARISA_RANGE_ERROR",  "MARISA_CODE_ERROR",  "MARISA_RESET_ERROR",  "MARISA_SIZE_ERROR",
      "MARISA_MEMORY_ERROR", "MARISA_IO_ERROR",    "MARISA_FORMAT_ERROR",
  };
  const auto index = static_cast<size_t>(code);
  return index < std::size(kNames) ? kNames[index] : "MARISA_UNKNOWN_ERROR";
}

// Returns `trie` once `fill` has run on it, or logs that it failed to do `action`.
template <typename Fill>
std::unique_ptr<MarisaTrie> Filled(MarisaTrie* new_trie, const char* action, Fill fill) {
  std::unique_ptr<MarisaTrie> trie(new_trie);
  try {
    fill(*trie);
    return trie;
  } catch (const marisa::Exception& error) {
    LOG(ERROR) << error.filename() << ":" << error.line() << "] " << ErrorName(error.error_code())
               << ": failed to " << action;
    return nullptr;
  }
}

template <typename Result, typename Query>
Result ResultOr(Result fallback, Query query) {
  try {
    return query();
  } catch (const marisa::Exception&) {
    return fallback;
  }
}

}  // namespace

MarisaTrie::MarisaTrie() : trie_(std::make_unique<marisa::Trie>()) {}

MarisaTrie::~MarisaTrie() = default;

std::unique_ptr<MarisaTrie> MarisaTrie::Build(const std::vector<std::string>& keys, int flags) {
  return Filled(new MarisaTrie, "build", [&](MarisaTrie& self) {
    marisa::Keyset keyset;
    for (const std::string& key : keys) keyset.push_back(key.data(), key.size());
    self.trie_->build(keyset, flags);
  });
}

std::unique_ptr<MarisaTrie> MarisaTrie::Map(const void* address, size_t size) {
  return Filled(new MarisaTrie, "read from map", [&](MarisaTrie& self) {
    if (reinterpret_cast<uintptr_t>(address) % kImageAlignment == 0) {
      self.trie_->map(address, size);
    } else {
      self.MapCopy(address, size);
    }
  });
}

std::unique_ptr<MarisaTrie> MarisaTrie::Read(std::string_view bytes) {
  // The library's stream reader allocates whatever sizes an image claims; its mapper checks them.
  return Filled(new MarisaTrie, "read from stream",
                [&](MarisaTrie& self) { self.MapCopy(bytes.data(), bytes.size()); });
}

void MarisaTrie::MapCopy(const void* address, size_t size) {
  image_.resize(size / sizeof(uint64_t) + 1);
  std::copy_n(static_cast<const char*>(address), size, reinterpret_cast<char*>(image_.data()));
  trie_->map(image_.data(), size);
}

int32_t TrieLookup(const MarisaTrie& trie, std::string_view key) {
  return ResultOr<int32_t>(-1, [&] {
    marisa::Agent agent;
    agent.set_query(key.data(), key.size());
    return trie.trie().lookup(agent) ? static_cast<int32_t>(agent.key().id()) : -1;
  });
}

size_t TrieSize(const MarisaTrie& trie) {
  return ResultOr<size_t>(0, [&] { return trie.trie().num_keys(); });
}

std::string TrieRestore(const MarisaTrie& trie, uint32_t id) {
  return ResultOr(std::string(), [&] {
    marisa::Agent agent;
    agent.set_query(size_t{id});
    trie.trie().reverse_lookup(agent);
    return std::string(std::string_view(agent.key().ptr(), agent.key().length()));
  });
}

bool TrieLongestPrefix(const MarisaTrie& trie, std::string_view text, std::string* key) {
  return ResultOr(false, [&] {
    marisa::Agent agent;
    agent.set_query(text.data(), text.size());
    // The search yields the prefixes from the shortest up.
    size_t longest = std::string_view::npos;
    while (trie.trie().common_prefix_search(agent)) longest = agent.key().length();
    if (longest == std::string_view::npos) return false;
    key->assign(text.substr(0, longest));
    return true;
  });
}

bool TrieSerialize(const MarisaTrie& trie, std::string* bytes) {
  return ResultOr(false, [&] {
    std::ostringstream stream;
    marisa::write(stream, trie.trie());
    *bytes = stream.str();
    return true;
  });
}

}  // namespace speech
