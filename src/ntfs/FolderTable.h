// The folders of a volume as the scan meets them, live and deleted, to give each deleted
// file the path of its folder. A file name names its folder by a file reference; the
// folder's record must still be that folder, which its sequence number tells:
//
//   Record       Offset | Size | Meaning
//                0x10   | u16  | sequence number: raised each time the record is freed
//                0x16   | u16  | flags: bit 0 in use, bit 1 directory
//   $FILE_NAME   0x18   | u64  | parent reference: low 48 bits record, high 16 sequence
//                0x58   | u8   | name length;  0x5A | name, UTF-16LE
//
// A live folder matches a reference of its own sequence; a deleted one also the sequence
// before, as freeing its record raised it. A parent that does not match (its record was
// taken by another file) or was never seen starts the path at "$OrphanFiles", where The
// Sleuth Kit puts such files too. The root folder is record 5.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvik::ntfs {

inline constexpr std::uint64_t kRootFolderRecord = 5;
inline constexpr const char* kOrphanFolder = "$OrphanFiles";

struct FolderEntry {
    std::uint16_t sequence = 0;
    bool inUse = false;
    std::uint64_t parent = 0;  // reference, as stored
    std::string name;          // UTF-8
};

class FolderTable {
public:
    // Takes a folder's record (fixups applied); records that are no folders, or hold no
    // usable name, are passed over.
    void AddRecord(std::span<const std::uint8_t> record, std::uint64_t recordNumber);
    void Add(std::uint64_t recordNumber, FolderEntry entry) { folders_[recordNumber] = std::move(entry); }
    // The folders from the root down to the folder a reference names, as names from disk;
    // the first is kOrphanFolder when the chain breaks. Empty for the root itself.
    std::vector<std::string> PathOf(std::uint64_t parentReference) const;
    // Whether PathOf(parentReference) can no longer change once every record below
    // visitedBelow has been added: its chain reaches the root, or breaks at a record already
    // passed. A chain through a record not yet passed may still be completed by it.
    bool PathIsFinal(std::uint64_t parentReference, std::uint64_t visitedBelow) const;
    std::size_t Size() const { return folders_.size(); }

private:
    std::unordered_map<std::uint64_t, FolderEntry> folders_;
};

// "a/b/name": the components and the name joined with "/", as fls -p prints a path.
std::string JoinPath(const std::vector<std::string>& folders, const std::string& name);

}  // namespace tarvik::ntfs
