// The engine's loosely typed value, as params files and the features of linguistic items hold it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace speech::fenra {

class TreeMap;

// A value owns what it holds, and a copy is deep; only the target of a TYPE_VOID pointer stays the
// caller's. A nested map is copied too: a copy that dropped it would lose the map's values (a
// "$path" reference to a map in a params file would read back empty), and one that shared it
// without owning it would point at freed memory once the first holder goes. Asking for the wrong
// type is safe: it gives zero, false, null or something empty.
class Val {
 public:
  enum Type {
    TYPE_UNSET = 0,
    TYPE_INT = 1,
    TYPE_FLOAT = 2,
    TYPE_STRING = 3,
    TYPE_VAL_LIST = 4,
    TYPE_STRING_LIST = 5,
    TYPE_FLOAT_LIST = 6,
    TYPE_INT_LIST = 7,
    TYPE_VOID = 8,
    TYPE_FEATS = 9,
    TYPE_BOOL = 10,
    TYPE_INVALID = 12,  // What ParseVal gives for text that it cannot read.
  };

  Val();
  explicit Val(int32_t value);
  explicit Val(int64_t value);
  explicit Val(float value);
  explicit Val(bool value);
  explicit Val(const char* value);
  explicit Val(std::string value);
  explicit Val(std::vector<Val> values);
  explicit Val(std::vector<std::string> values);
  explicit Val(std::vector<float> values);
  explicit Val(std::vector<int32_t> values);
  explicit Val(TreeMap map);
  explicit Val(const void*) = delete;  // It would become a bool; use Pointer.
  static Val Pointer(void* object);
  static Val Invalid();

  Val(const Val& other);
  Val(Val&& other) noexcept;
  Val& operator=(Val other) noexcept;
  ~Val();

  Type type() const;

  // Integers, floats and bools convert into each other.
  int64_t AsInt64() const;
  int32_t AsInt() const { return static_cast<int32_t>(AsInt64()); }
  float AsFloat() const;
  bool AsBool() const { return AsInt64() != 0; }

  const std::string& AsString() const;
  const std::vector<Val>& AsValList() const;
  const std::vector<std::string>& AsStringList() const;
  const std::vector<float>& AsFloatList() const;
  const std::vector<int32_t>& AsIntList() const;
  void* AsPointer() const;
  const TreeMap* AsMap() const;
  TreeMap* AsMap();

 private:
  // Gives a nested map the semantics of a value.
  struct Feats {
    explicit Feats(TreeMap contents);
    Feats(const Feats& other);
    Feats(Feats&&) noexcept;
    Feats& operator=(Feats&&) noexcept;
    ~Feats();

    std::unique_ptr<TreeMap> map;
  };
  struct Unreadable {};

  template <typename T>
  const T& GetOrEmpty() const;

  // In the order of the type codes.
  std::variant<std::monostate, int64_t, float, std::string, std::vector<Val>,
               std::vector<std::string>, std::vector<float>, std::vector<int32_t>, void*, Feats,
               bool, Unreadable>
      payload_;
};

}  // namespace speech::fenra
