// Reading a folder's items: the next entry that names an item, long names joined from their
// run of pieces, and the test whether a cluster starts a folder.
#include "fat/FatDrive.h"

#include "diskio/Helpers.h"

#include <array>

namespace tarvik {

using namespace fat;

namespace {

// A long name has at most 255 characters: 20 pieces of 13 units.
constexpr std::uint32_t kLongNameBufferUnits = kMostLongNamePieces * kLongNameUnits;
constexpr std::uint8_t kMaxLongNameChars = 255;

bool isDotEntry(EntryBytes entry, const char* name) {
    // Only a name that starts with the dot byte formats to "." or ".."; the byte test first
    // spares the searches the formatting of every sector they look at.
    return entry[0] == '.' && (entry[direntry::kAttributes] & kAttrFolder) != 0 && FormatShortName(entry) == name;
}

}  // namespace

bool TFATdrive::ReadLongName(TDirCursor& Index, std::string& Name, std::array<std::uint8_t, 32>& Entry) {
    if (!IsLongNamePiece(Entry) || (Entry[0] & kLongNameFirst) == 0) return false;
    const std::uint8_t checksum = LongNameChecksum(Entry);
    std::array<std::uint16_t, kLongNameBufferUnits> units{};
    std::size_t pos = kLongNameBufferUnits;
    std::uint32_t pieces = 0;
    // Pieces come last part first, so the name fills the buffer from its end. Only the
    // checksum byte ties a run together; ordinals are not checked. The run is read to its
    // end, so Entry is the item's own entry afterwards.
    while (IsLongNamePiece(Entry) && LongNameChecksum(Entry) == checksum) {
        if (++pieces <= kMostLongNamePieces) {
            pos -= kLongNameUnits;
            const auto piece = LongNameUnits(Entry);
            std::copy(piece.begin(), piece.end(), units.begin() + static_cast<std::ptrdiff_t>(pos));
        }
        const bool more = Index.EntriesRead < kMaxFolderEntries && ReadNextEntry(Index, Entry);
        ++Index.EntriesRead;
        if (!more) return false;
    }
    // A run longer than any name can be is damaged: the item keeps its short name.
    if (pieces > kMostLongNamePieces) return false;
    Name = WideToText(std::span<const std::uint16_t>(units).subspan(pos), kMaxLongNameChars);
    return true;
}

bool TFATdrive::ReadNextItem(TDirCursor& Index, bool IncludeDeleted, std::string& Name,
                             std::array<std::uint8_t, 32>& Entry) {
    for (;;) {
        if (Index.EntriesRead >= kMaxFolderEntries) return false;
        ++Index.EntriesRead;
        if (!ReadNextEntry(Index, Entry)) return false;
        if (IsEndOfFolder(Entry)) return false;
        if (IsDeletedEntry(Entry) && !IncludeDeleted) continue;
        if (IsLongNamePiece(Entry) && ReadLongName(Index, Name, Entry)) {
            // A run cut off by the folder's end names nothing.
            if (IsEndOfFolder(Entry)) return false;
            return true;
        }
        Name = FormatShortName(Entry);
        return true;
    }
}

bool TFATAnalyser::IsSubdirectoryStart(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const {
    TDirCursor cursor;
    cursor.Cluster = Cluster;
    cursor.Sector = Sector;
    std::array<std::uint8_t, 32> entry{};
    if (!Drive.ReadNextEntry(cursor, entry) || !isDotEntry(entry, ".")) return false;
    return Drive.ReadNextEntry(cursor, entry) && isDotEntry(entry, "..");
}

bool TFATAnalyser::ParseDotEntries(std::span<const std::uint8_t> Buffer, std::uint32_t& DotCluster) const {
    if (Buffer.size() < 2 * kDirEntryBytes) return false;
    const EntryBytes dot = Buffer.first<kDirEntryBytes>();
    const EntryBytes dotdot = Buffer.subspan<kDirEntryBytes, kDirEntryBytes>();
    if (!isDotEntry(dot, ".") || !isDotEntry(dotdot, "..")) return false;
    DotCluster = DecodeDirEntry(dot).FirstCluster;
    return true;
}

}  // namespace tarvik
