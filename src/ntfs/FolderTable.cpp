/*
 * Keeps folder records, live or deleted, in a map by record number; AddRecord fills it from raw
 * records and Add from ready entries. PathOf and PathIsFinal both climb parent references through
 * the map towards the root. PathOf checks each step's sequence number and stops at the first
 * mismatch, while PathIsFinal only asks whether a missing link could still arrive.
 */
#include "ntfs/FolderTable.h"

#include "ntfs/Attributes.h"
#include "util/ByteView.h"
#include "util/Utf.h"

#include <algorithm>

namespace tarvik::ntfs {

namespace {
constexpr std::size_t kSequence = 0x10;
constexpr std::uint16_t kInUse = 0x0001, kDirectory = 0x0002;
constexpr std::size_t kParent = 0x18, kNameLength = 0x58, kName = 0x5A;
constexpr std::uint64_t kRecordMask = (std::uint64_t{1} << 48) - 1;
// Deeper than any real tree; a chain this long is a loop of damaged references.
constexpr std::size_t kDeepest = 512;
}  // namespace

void FolderTable::AddRecord(std::span<const std::uint8_t> record, std::uint64_t recordNumber) {
    const ByteView view(record);
    const std::uint16_t flags = view.u16or0(kRecordFlags);
    // In-use is not required, so deleted folders stay in the table to give deleted files their
    // paths.
    if (!(flags & kDirectory)) return;
    const auto fileName = AttributeIn(record, atFileName, true);
    if (fileName.empty()) return;
    const ByteView fn(fileName);
    FolderEntry entry;
    entry.sequence = view.u16or0(kSequence);
    entry.inUse = (flags & kInUse) != 0;
    entry.parent = fn.u64or0(kParent);
    entry.name = utf16leBytesToUtf8(fn.sub(kName, 2 * std::size_t{fn.u8or0(kNameLength)}).bytes());
    if (entry.name.empty()) return;
    // A later record with the same number replaces the entry.
    folders_[recordNumber] = std::move(entry);
}

std::vector<std::string> FolderTable::PathOf(std::uint64_t reference) const {
    std::vector<std::string> up;  // from the file's folder towards the root
    for (std::size_t depth = 0;; ++depth) {
        const std::uint64_t record = reference & kRecordMask;
        const auto sequence = static_cast<std::uint16_t>(reference >> 48);
        if (record == kRootFolderRecord) break;
        const auto found = folders_.find(record);
        const bool matches =
            found != folders_.end() && depth < kDeepest &&
            (found->second.sequence == sequence ||
             (!found->second.inUse && static_cast<std::uint16_t>(found->second.sequence - 1) == sequence));
        if (!matches) {
            up.push_back(kOrphanFolder);
            break;
        }
        up.push_back(found->second.name);
        reference = found->second.parent;
    }
    // The names are collected upwards from the file, so they are reversed into root-first order.
    std::reverse(up.begin(), up.end());
    return up;
}

bool FolderTable::PathIsFinal(std::uint64_t reference, std::uint64_t visitedBelow) const {
    // The depth cap matches PathOf's, so a looping chain ends as final.
    for (std::size_t depth = 0; depth < kDeepest; ++depth) {
        const std::uint64_t record = reference & kRecordMask;
        if (record == kRootFolderRecord) return true;
        const auto found = folders_.find(record);
        // A record not known as a folder: passed over for good, or not yet met.
        if (found == folders_.end()) return record < visitedBelow;
        reference = found->second.parent;
    }
    return true;  // as deep as PathOf goes
}

std::string JoinPath(const std::vector<std::string>& folders, const std::string& name) {
    std::string path;
    for (const auto& folder : folders) path += folder + "/";
    return path + name;
}

}  // namespace tarvik::ntfs
