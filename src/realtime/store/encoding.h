#pragma once

#include <string>
#include <string_view>

#include "realtime/model/value.h"

// How the tree is spelt in a store. Stored data depends on every byte of this.
namespace zembrel::realtime {

// Leaves are stored under kLeafSpace followed by their path, index entries under kIndexSpace.
inline constexpr char kLeafSpace = 'n';
inline constexpr char kIndexSpace = 'i';

// The low `bytes` of the number, the most significant first.
void AppendBigEndian(std::string& out, uint64_t number, int bytes);

// Keys as bytes that sort as KeyLess does. The bytes of a node begin those of everything below it.
void AppendKey(std::string& out, std::string_view key);
// How many bytes AppendKey adds.
size_t EncodedKeySize(std::string_view key);
void AppendPath(std::string& out, const Path& path);
// Takes one key off the front.
std::string_view TakeKey(std::string_view& encoded);

// A scalar as bytes that sort as CompareRanks does, none the beginning of another.
void AppendRank(std::string& out, const Value& scalar);

std::string EncodeScalar(const Value& scalar);
void AppendScalar(std::string& out, const Value& scalar);
// The size of what EncodeScalar gives.
size_t EncodedScalarSize(const Value& scalar);
Value DecodeScalar(std::string_view bytes);

}  // namespace zembrel::realtime
