/*
 * Turns a value into a flat run of bytes and builds a new value from that run. `WriteValue` and
 * `ReadValue` pick a branch by type at compile time and call themselves for what a pointer, an
 * optional or a list holds. Underneath, `ByteWriter` appends to one growing vector, and
 * `ByteReader` moves a position forward through a span. Nothing in the bytes names a type, so a
 * reader has to ask for the types that were written, in the same order.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/type_name.h"
#include "frame/json_paths.h"

// Values written as bytes and read back, for copies that go through a byte stream. Numbers are written in the
// machine's own order: the bytes never leave the process.
namespace zembrel::frame {

class ByteWriter {
 public:
  // The width follows from V: a `std::uint8_t` adds one byte, a `std::uint64_t` eight. Reading
  // with another type would shift every value after it.
  template <class V>
    requires std::is_arithmetic_v<V>
  void Put(V value) {
    const auto* first = reinterpret_cast<const std::byte*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof value);
  }
  void Put(const std::string& text) {
    // The length goes first and always in 64 bits, as `TakeText` expects it: "ab" takes 8 + 2 = 10
    // bytes. Since the length marks the end, a text may hold zero bytes.
    Put(static_cast<std::uint64_t>(text.size()));
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    bytes.insert(bytes.end(), first, first + text.size());
  }

  const std::vector<std::byte>& Bytes() const { return bytes; }

 private:
  std::vector<std::byte> bytes;
};

// Throws `InvalidOperation` when the bytes run out.
class ByteReader {
 public:
  // Keeps a view, not a copy: the bytes must outlive the reader, and a writer they come from must
  // not grow meanwhile.
  explicit ByteReader(std::span<const std::byte> bytes) : bytes(bytes) {}

  template <class V>
    requires std::is_arithmetic_v<V>
  V Take() {
    V value;
    // Copied rather than read in place, because a value may start at an address that is not
    // aligned for V.
    std::memcpy(&value, Next(sizeof value).data(), sizeof value);
    return value;
  }
  std::string TakeText() {
    const auto size = Take<std::uint64_t>();
    const std::span<const std::byte> text = Next(size);
    return {reinterpret_cast<const char*>(text.data()), text.size()};
  }
  bool AtEnd() const { return read == bytes.size(); }

 private:
  std::span<const std::byte> Next(std::size_t count) {
    // `read` never passes the size, so the subtraction cannot wrap, while `read + count` could for
    // a huge count. With 10 bytes and `read` at 8, asking for 4 throws and leaves `read` at 8.
    if (bytes.size() - read < count) throw InvalidOperation("The bytes end before the value that they should hold");
    const std::span<const std::byte> next = bytes.subspan(read, count);
    read += count;
    return next;
  }

  std::span<const std::byte> bytes;
  std::size_t read = 0;
};

// Which values have a byte form: numbers and flags, texts, raw JSON, and lists of those. References to scene objects,
// records and functions have none.
template <class V>
struct HasBytes : std::bool_constant<std::is_arithmetic_v<V>> {};
template <>
struct HasBytes<std::string> : std::true_type {};
template <>
struct HasBytes<Json> : std::true_type {};
// A wrapper has a byte form exactly when its content has one, to any depth: a vector of optional
// ints does.
template <class V>
struct HasBytes<std::optional<V>> : HasBytes<V> {};
template <class V>
struct HasBytes<std::vector<V>> : HasBytes<V> {};
template <class V>
struct HasBytes<std::shared_ptr<V>> : HasBytes<V> {};

template <class V>
void WriteValue(ByteWriter& out, const V& value) {
  // Decided at compile time but thrown at run time: code that names a type without a byte form
  // still compiles, and fails only when such a value is really copied.
  if constexpr (!HasBytes<V>::value) {
    throw InvalidOperation("A value of " + TypeName(typeid(V)) + " has no byte form to be copied through");
  } else if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, std::string>) {
    out.Put(value);
  } else if constexpr (std::is_same_v<V, Json>) {
    out.Put(value.dump());
  } else if constexpr (requires { value.has_value(); } || requires { value.get(); }) {
    // One flag tells whether a value follows. Two pointers to the same object write it twice, so
    // they come back as two separate objects.
    out.Put(static_cast<bool>(value));
    if (value) WriteValue(out, *value);
  } else {
    out.Put(static_cast<std::uint64_t>(value.size()));
    // The cast makes the recursion see the list's element type even where a `std::vector<bool>`
    // hands out a proxy for its items.
    for (const auto& item : value) WriteValue(out, static_cast<const typename V::value_type&>(item));
  }
}

template <class V>
V ReadValue(ByteReader& in) {
  if constexpr (!HasBytes<V>::value) {
    throw InvalidOperation("A value of " + TypeName(typeid(V)) + " has no byte form to be copied through");
  } else if constexpr (std::is_arithmetic_v<V>) {
    return in.Take<V>();
  } else if constexpr (std::is_same_v<V, std::string>) {
    return in.TakeText();
  } else if constexpr (std::is_same_v<V, Json>) {
    return V::parse(in.TakeText());
  } else if constexpr (requires { typename V::element_type; }) {
    if (!in.Take<bool>()) return nullptr;
    return std::make_shared<typename V::element_type>(ReadValue<typename V::element_type>(in));
  } else if constexpr (requires(V v) { v.has_value(); }) {
    if (!in.Take<bool>()) return std::nullopt;
    return ReadValue<typename V::value_type>(in);
  } else {
    // Parentheses make a list of that many default items; braces could make a list holding the
    // count itself.
    V list(in.Take<std::uint64_t>());
    // `auto&&` also binds to the temporary proxies of a `std::vector<bool>`, which `auto&` would
    // not.
    for (auto&& item : list) item = ReadValue<typename V::value_type>(in);
    return list;
  }
}

}  // namespace zembrel::frame
