// The volume's cluster bitmap: the data of $Bitmap (record 6), one bit per cluster, bit
// (n % 8) of byte n / 8 set when cluster n is in use. A deleted file's clusters are free
// in it; a set bit under one of them means a live file has taken that cluster since.
//
//   Record 6   attribute | Meaning
//              $DATA     | non-resident; data size = the bitmap's bytes (a multiple of 8)
#pragma once

#include "ntfs/DataRuns.h"
#include "ntfs/MftLayout.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik::ntfs {

inline constexpr std::uint64_t kBitmapRecord = 6;

class ClusterBitmap {
public:
    explicit ClusterBitmap(std::vector<std::uint8_t> bits) : bits_(std::move(bits)) {}
    std::uint64_t Clusters() const { return std::uint64_t{bits_.size()} * 8; }
    // True when any of clusters [lcn, lcn + count) is in use; the range lies in the bitmap.
    bool AnyInUse(std::uint64_t lcn, std::uint64_t count) const;

private:
    std::vector<std::uint8_t> bits_;
};

// Reads record 6 through the layout and the bitmap its data runs hold; nullopt when any of
// it cannot be read or decoded (the check of reused clusters is then left out), or when the
// bitmap is larger than a volume of that size could need.
std::optional<ClusterBitmap> ReadClusterBitmap(platform::ByteSource& volume, const MftLayout& layout);

}  // namespace tarvik::ntfs
