// Shared by the fuzz targets: the engine's ports left empty (no dialogs, no prompts), so a
// target runs nothing but the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvik::fuzz {

inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

}  // namespace tarvik::fuzz
