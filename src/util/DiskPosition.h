// How messages name a place on a disk or volume: its byte offset, and the sector that holds
// it with the byte within that sector, in the sector size the rest of the program counts in
// for that source (the device's for a FAT drive, the volume's for NTFS).
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

// "byte B (sector S + b)"; a sector size of 0 gives the byte offset alone.
inline std::string DiskPositionText(std::uint64_t Byte, std::uint32_t SectorBytes) {
    std::string text = "byte " + std::to_string(Byte);
    if (SectorBytes == 0) return text;
    return text + " (sector " + std::to_string(Byte / SectorBytes) + " + " + std::to_string(Byte % SectorBytes) + ")";
}

// The same as the head of a message: "byte B (sector S + b): ".
inline std::string DiskPositionPrefix(std::uint64_t Byte, std::uint32_t SectorBytes) {
    return DiskPositionText(Byte, SectorBytes) + ": ";
}

}  // namespace tarvik
