// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/file_test.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace korvalen::console {

// Answers two separate questions: whether a name leads to a regular file, and how many steps a
// search takes to reach a matching array element. The typed search hands its range on as raw bytes
// with a type code; the byte search widens elements to double and compares there. Nothing is kept
// between calls.
bool FileExists(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  // The error_code covers file system errors only; building the string or path can still throw
  // when memory runs out.
  try {
    std::error_code ec;
    const auto status = std::filesystem::status(std::string(name), ec);
    return !ec && std::filesystem::is_regular_file(status);
  } catch (...) {
    return false;
  }
}

namespace {
size_t ElementSize(int type) {
  switch (type) {
    case kInt16:
      return 2;
    case kInt32:
    case kSingle:
      return 4;
    case kDouble:
      return 8;
    default:
      return 0;
  }
}

double ElementAt(const std::byte* p, int type) {
  switch (type) {
    case kInt16: {
      int16_t v;
      // Copied because the bytes need not be aligned for the type.
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case kInt32: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case kSingle: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

// The value as the element type holds it, so a search for 2.5 among integers finds no equal.
double AsType(double value, int type) {
  // 0.1 as a double differs from 0.1 held as a float, so the value is rounded the same way first.
  if (type == kSingle) return static_cast<float>(value);
  return value;
}
}  // namespace

int FindInArray(std::span<const std::byte> array, int count, double value, int direction,
                int compare, int type) {
  const size_t size = ElementSize(type);
  if (size == 0 || count <= 0) return -1;
  // A partial last element is dropped: 7 bytes of kInt16 hold 3 elements, so a count of 5 becomes
  // 3.
  const size_t n = std::min(static_cast<size_t>(count), array.size() / size);
  const double wanted = AsType(value, type);
  for (size_t step = 0; step < n; ++step) {
    const size_t index = direction == 0 ? step : n - 1 - step;
    const double element = ElementAt(array.data() + index * size, type);
    const bool match = compare == 0  ? element == wanted
                       : compare > 0 ? element >= wanted
                                     : element <= wanted;
    // Steps, not an index: 7 in {4, 7, 7, 9} searched downwards gives 1, though it lies at index
    // 2.
    if (match) return static_cast<int>(step);
  }
  return -1;
}

namespace {
template <typename T>
constexpr int TypeCode() {
  if constexpr (std::is_same_v<T, int16_t>) return kInt16;
  if constexpr (std::is_same_v<T, int32_t>) return kInt32;
  if constexpr (std::is_same_v<T, float>) return kSingle;
  if constexpr (std::is_same_v<T, double>) return kDouble;
}
}  // namespace

template <typename T>
int FindInArray(std::span<const T> array, int count, double value, int direction, int compare) {
  return FindInArray(std::as_bytes(array), count, value, direction, compare, TypeCode<T>());
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here.
template int FindInArray<int16_t>(std::span<const int16_t>, int, double, int, int);
template int FindInArray<int32_t>(std::span<const int32_t>, int, double, int, int);
template int FindInArray<float>(std::span<const float>, int, double, int, int);
template int FindInArray<double>(std::span<const double>, int, double, int, int);

}  // namespace korvalen::console
