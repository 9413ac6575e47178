// The rows that the named streams of a deleted file add to the list, right after the file's
// own row: "file:stream" with the stream's own size and verdict, the file's record, position
// and times, and the name the stream is saved under (StreamFileNames.h). Each row is checked
// and recovered on its own, as any row of the list. A stream whose first piece lies in the
// record is listed, its later pieces gathered from extension records as the file's are; one
// that lies wholly in an extension record is not.
#pragma once

#include "ntfs/ClusterBitmap.h"
#include "ntfs/DeletedFile.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarvik::ntfs {

// The stream rows of the file that `file` (its own row) describes; none when the record
// (fixups applied) has no named data attribute.
std::vector<FoundFile> NamedStreamRows(std::span<const std::uint8_t> record, const FoundFile& file,
                                       const ClusterBitmap* bitmap = nullptr);

}  // namespace tarvik::ntfs
