// The size of a lost file when the search estimates sizes: from the file's own structure
// (ContentSize.h) over the clusters that follow its first one while they are free, else the
// default size cut to those clusters. A file found without a directory entry cannot be longer
// than the run of clusters that nothing else holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarvik {

class TFATdrive;

struct LostSize {
    std::uint32_t Bytes = 0;
    bool FromContent = false;  // the format said where the file ends
};

// Extension: the file's detected type (FileType.h). Free(c): cluster c may belong to the file (the
// first cluster always does): no folder or file of a tree holds it and its FAT entry is free.
// StartsAnother(c): another lost file starts there; the structure of a format may run past it
// (a file's inner bytes can look like another's start), the default size may not. Stopped:
// Cancel was asked for.
LostSize EstimateLostFileSize(TFATdrive& Drive, std::uint32_t FirstCluster, const std::string& Extension,
                              std::uint32_t DefaultSize, const std::function<bool(std::uint32_t)>& Free,
                              const std::function<bool(std::uint32_t)>& StartsAnother,
                              const std::function<bool()>& Stopped);

}  // namespace tarvik
