// Whether a deleted file's data can still be had, judged from its data attribute and the
// volume's cluster bitmap, and the reason given when it cannot. The scan shows the verdict
// beside each file; the recovery checks it again before it writes a byte.
//
//   $DATA   Offset | Size | Meaning
//           0x08   | u8   | 1: non-resident (only those have clusters to be reused)
//           0x0C   | u16  | flags: 0x0001 compressed, 0x4000 encrypted (ciphertext only)
//           0x20   | u16  | offset of the data runs
//           0x22   | u16  | compression unit: 2^n clusters (non-resident, compressed)
//
// A run that is malformed, or reaches past the bitmap's clusters, makes the runs damaged; a
// cluster of a run that the bitmap marks in use was taken by a live file after the delete.
#pragma once

#include "ntfs/AttributeHeader.h"
#include "ntfs/ClusterBitmap.h"
#include "util/ByteView.h"

#include <string_view>

namespace tarvik::ntfs {

enum class Unrecoverable { None, Encrypted, DamagedRuns, ClustersReused, ExtensionReused, CompressionUnit };

// The text for the summary and the scan's "reason" ("" for None).
std::string_view ReasonText(Unrecoverable why);

// A compression unit of 2^UnitShift clusters of ClusterBytes each is one NTFS writes (16
// clusters; at most 2^8 clusters and 4 MiB are taken): anything larger is damage, and is
// judged before it becomes a shift or a buffer.
bool IsCompressionUnitNtfsWrites(std::uint32_t UnitShift, std::uint32_t ClusterBytes);

// The verdict for a data attribute (its bytes, header included). Without a bitmap, reused
// clusters are not looked for.
Unrecoverable AssessData(const ByteView& dataAttribute, const ClusterBitmap* bitmap);

// The verdict for a list of runs alone: damaged past the bitmap's end, reused where in use.
Unrecoverable AssessRuns(const DataRunList& runs, const ClusterBitmap* bitmap);

}  // namespace tarvik::ntfs
