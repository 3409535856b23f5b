// What the four records of this folder share when they store themselves:
// format bytes from a shown text and a value held to a blob's range; the
// steps after the Measurement row are store/result_rows.h's.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/blobs.h"
#include "store/result_rows.h"

namespace supply {

inline constexpr std::uint8_t kParameterKind = 0xA0;  // kind 6
inline constexpr std::uint8_t kFailBits = 0x60;       // kind 4

// Bits 0-2 the decimals of the text, then 0x10 for '>', 0x08 for '<' and
// 0x18 for an empty text.
inline std::uint8_t DecimalsAndRelation(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  SetHexRelationFlags(f, text);
  return f;
}

inline std::uint8_t DecimalsOnly(std::u16string_view text) {
  std::uint8_t f = 0;
  SetHexDecimals(f, text);
  return f;
}

inline float HeldTo(float v, float low, float high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

}  // namespace supply
