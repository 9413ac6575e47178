// The analyser's tests on a drive: each reads through the drive's directory cursor or its
// sector reads and hands the bytes to a pure test.
#include "fat/FatAnalyser.h"

#include "fat/FatDrive.h"
#include "fat/FileType.h"

#include <array>
#include <vector>

namespace tarvik {

using namespace fat;

namespace {

TDirCursor cursorAt(std::uint32_t cluster, std::uint32_t sector, std::uint16_t index = 0) {
    TDirCursor cursor;
    cursor.Cluster = cluster;
    cursor.Sector = sector;
    cursor.Index = index;
    return cursor;
}

}  // namespace

bool TFATAnalyser::IsDirectorySector(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const {
    TDirCursor cursor = cursorAt(Cluster, Sector);
    std::vector<std::uint8_t> sector(Drive.SectorBytes());
    if (!Drive.ReadDataSector(cursor, sector)) return false;
    return CheckDirectoryEntries(sector, Drive.Layout.DataSectors, Drive.Layout.ClusterCount);
}

bool TFATAnalyser::HasSingleVolumeLabel(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const {
    TDirCursor cursor = cursorAt(Cluster, Sector);
    const std::uint32_t entries = std::uint32_t(Drive.Layout.SectorsPerCluster) * (Drive.SectorBytes() / kDirEntryBytes);
    std::array<std::uint8_t, kDirEntryBytes> entry{};
    bool seen = false;
    for (std::uint32_t i = 0; i < entries && Drive.ReadNextEntry(cursor, entry); ++i) {
        if (!IsVolumeLabelEntry(entry)) continue;
        if (seen) return false;
        seen = true;
    }
    return seen;
}

bool TFATAnalyser::IsEmptyDirectory(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const {
    TDirCursor cursor = cursorAt(Cluster, Sector, 2);  // after "." and ".."
    std::string name;
    std::array<std::uint8_t, kDirEntryBytes> entry{};
    return !Drive.ReadNextItem(cursor, false, name, entry);
}

bool TFATAnalyser::DetectFileInCluster(TFATdrive& Drive, std::uint32_t Cluster, std::uint8_t& Code,
                                       std::string& Extension) const {
    // A cluster off the volume would map to a wrapped sector number.
    if (!Drive.Readable() || !Drive.Layout.ValidCluster(Cluster)) return false;
    const std::uint16_t count = Drive.Layout.SectorsPerCluster;
    // One buffer for every call of the thread: the lost-data search asks this of each cluster.
    thread_local std::vector<std::uint8_t> buffer;
    buffer.resize(std::size_t(count) * Drive.SectorBytes());
    if (!Drive.ReadSectors(Drive.ClusterToSector(Cluster), count, true, buffer)) return false;
    return DetectFileType(buffer, Extension, Code);
}

}  // namespace tarvik
