// What the sector analyser finds in one sector when no structure can be trusted, as typed
// values: a boot sector (naming the start of its volume when it is a FAT32 backup copy), a FAT
// sector, a folder start, a directory sector, the start of a file of a known type, and the
// volume that the scan rebuilt without a boot sector. The command line makes its text and JSON
// lines from them.
#pragma once

#include "fat/FileType.h"
#include "fat/StreamRun.h"
#include "fat/SectorTests.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace tarvik {

class TDevice;
class TFATAnalyser;
class TFATdrive;

namespace fat {

struct BootSectorFinding {
    std::optional<std::uint32_t> BackupOf;  // a FAT32 backup copy: the sector its volume starts at
};
struct FatSectorFinding {
    FatSectorMatch Match;
};
struct FolderStartFinding {
    std::uint32_t DotCluster = 0;  // the cluster that its "." entry names
};
struct DirectorySectorFinding {
    bool RootCandidate = false;  // it holds exactly one volume label
};
struct FileStartFinding {
    FileTypeHit File;
};
// A volume rebuilt from its FAT copies and folders; sectors are device sectors.
struct RebuiltVolumeFinding {
    std::uint32_t FatStart = 0;
    std::uint8_t FatCopies = 0;
    std::uint32_t FatSize = 0;
    std::uint16_t SectorsPerCluster = 0;
    std::uint32_t DataStart = 0;
    std::uint32_t RootCluster = 0;
    std::string Name;
};

using SectorFinding = std::variant<BootSectorFinding, FatSectorFinding, FolderStartFinding, DirectorySectorFinding,
                                   FileStartFinding, RebuiltVolumeFinding>;

// The volume that AnalyseSector rebuilt as drive.
RebuiltVolumeFinding RebuiltVolumeOf(const TFATdrive& Drive);

// File types are looked for in the bytes from a sector on as far as a cluster of 4 KiB would
// reach, as the searches look at clusters: a lone sector holds too few MP3 frames to tell them
// from chance.
inline constexpr std::uint16_t kTypeWindowSectors = 8;

// Classifies the sectors of a device in order. A stream type is found all along its file:
// only the first sector of a run of its hits is shown, and a gap shorter than a type window
// still belongs to the run (a window that meets a sync pattern inside the audio before a frame
// misses, the next one hits again). Hits of other types between them do not break the run.
class SectorClassifier {
public:
    SectorClassifier() : streams_(kTypeWindowSectors) {}
    // What sector holds, the first finding in the order above naming it; Window: the bytes
    // from the sector on, up to kTypeWindowSectors sectors of 512 bytes (the first 512 are the
    // sector). Device and Analyser: to tell a FAT32 backup boot sector by its volume's FAT.
    std::optional<SectorFinding> Classify(TDevice& Device, const TFATAnalyser& Analyser, std::uint32_t Sector,
                                          std::span<const std::uint8_t> Window);

private:
    StreamRun streams_;
};

}  // namespace fat
}  // namespace tarvik
