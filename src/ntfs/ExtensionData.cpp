/*
 * Follows a deleted file's data into its extension records. GatherDataRuns reads the base record's
 * attribute list and keeps the entries for one stream held in other records. It sorts them by
 * first VCN, and reads and checks each record before appending its runs after the base record's
 * runs. Any piece that is unreadable, reused, missing or out of step stops the whole gather with a
 * reason and no runs. FileNameFromExtensions walks the same list for a file name attribute held
 * elsewhere, using the same reuse check.
 */
#include "ntfs/ExtensionData.h"

#include "ntfs/AttributeList.h"
#include "ntfs/Attributes.h"
#include "ntfs/Fixups.h"
#include "util/DiskPosition.h"
#include "util/Utf.h"

#include <algorithm>

namespace tarvik::ntfs {

namespace {

// Record header offsets: the sequence number, and the file reference of the base record this one
// extends.
constexpr std::size_t kSequence = 0x10, kBaseReference = 0x20;
constexpr std::uint16_t kInUse = 0x0001;
// The low 48 bits of a file reference are the record number; the top 16 are its sequence.
constexpr std::uint64_t kRecordMask = (std::uint64_t{1} << 48) - 1;
// A file of a million fragments has a few thousand pieces; more is a damaged list.
constexpr std::size_t kMaxPieces = 65536;

// The non-resident data piece of the stream (unnamed when streamName is empty) that starts
// at firstVcn; empty when there is none.
ByteView dataPiece(std::span<const std::uint8_t> record, std::uint64_t firstVcn, const std::string& streamName) {
    const ByteView view(record);
    // The walk starts at the record's first-attribute offset.
    std::size_t at = view.u16or0(kRecordFirstAttribute);
    while (view.contains(at, 16)) {
        const std::uint32_t type = view.u32or0(at + attr::kType);
        const std::uint32_t length = view.u32or0(at + attr::kLength);
        // A zero length would never move `at`, and a length past the record's end would read
        // outside it, so both end the walk.
        if (type == atEnd || length == 0 || !view.contains(at, length)) break;
        const ByteView a = view.sub(at, length);
        const std::size_t nameUnits = a.u8or0(attr::kNameLength);
        // An empty streamName matches only unnamed attributes; a non-empty one matches only a
        // named attribute whose name decodes to the same UTF-8.
        const bool sameName = streamName.empty() ? nameUnits == 0
                              : nameUnits != 0 && utf16leBytesToUtf8(a.sub(a.u16or0(attr::kNameOffset), 2 * nameUnits).bytes()) == streamName;
        // The first VCN picks this piece among several pieces of the same stream held in one
        // record.
        if (type == atData && sameName && a.u8or0(attr::kNonResident) == attr::kIsNonResident && a.u64or0(attr::kFirstVcn) == firstVcn) return a;
        at += length;
    }
    return ByteView(std::span<const std::uint8_t>{});
}

// A failure carries no runs, so the caller never sees a partial map.
GatheredRuns fail(Unrecoverable why, std::string detail) { return {why, std::move(detail), {}}; }

// Reads the extension record an entry names into `record` (fixups applied) and checks it is
// still one of the deleted base record's.
Unrecoverable readExtension(platform::ByteSource& volume, const MftLayout& layout, const AttributeListEntry& entry,
                            std::uint64_t baseNumber, std::span<std::uint8_t> record) {
    const auto position = layout.RecordPosition(entry.record);
    // A record that cannot be located or read is counted as damaged runs, not reuse.
    if (!position || !ReadRecordAt(volume, &layout, *position, record)) return Unrecoverable::DamagedRuns;
    const ByteView r(record);
    const std::uint16_t sequence = r.u16or0(kSequence);
    // The record counts as reused if its fixups fail, it is in use, it names another base record,
    // or its sequence is neither the entry's nor one above it. Example: entry sequence 5 accepts 5
    // or 6, and 0xFFFF accepts 0xFFFF or 0 through the 16-bit wrap.
    const bool reused = !ApplyFixups(record) || (r.u16or0(kRecordFlags) & kInUse) != 0 ||
                        (r.u64or0(kBaseReference) & kRecordMask) != baseNumber ||
                        (sequence != entry.sequence && static_cast<std::uint16_t>(sequence - 1) != entry.sequence);
    return reused ? Unrecoverable::ExtensionReused : Unrecoverable::None;
}

}  // namespace

GatheredRuns GatherDataRuns(platform::ByteSource& volume, const MftLayout& layout,
                            std::span<const std::uint8_t> baseRecord, std::uint64_t baseNumber,
                            const DataRunList& baseRuns, const std::string& streamName) {
    const TNtfsGeometry& g = layout.Geometry();
    std::vector<AttributeListEntry> pieces;
    const auto list = ReadAttributeListValue(volume, baseRecord, g);
    // Only data entries of the same stream count; entries naming the base record itself are left
    // out, since its runs come in as baseRuns.
    for (const auto& e : DecodeAttributeList(ByteView(list)))
        if (e.type == atData && (streamName.empty() ? !e.named : e.named && e.name == streamName) &&
            e.record != baseNumber)
            pieces.push_back(e);
    // With no pieces elsewhere, the base runs stand alone; the last field tells whether the record
    // had an attribute list at all.
    if (pieces.empty()) return {Unrecoverable::None, {}, baseRuns, !list.empty()};
    if (pieces.size() > kMaxPieces) return fail(Unrecoverable::DamagedRuns, "the attribute list is damaged");
    // Each extension record is named with its place, when the MFT's runs give it one.
    const auto named = [&](std::uint64_t number) {
        const auto position = layout.RecordPosition(number);
        return "extension record " + std::to_string(number) +
               (position ? " at " + DiskPositionText(*position, g.BytesPerSector) : std::string());
    };
    // Sorting puts the pieces in the order their clusters follow each other, so the runs can
    // simply be appended.
    std::sort(pieces.begin(), pieces.end(), [](const auto& x, const auto& y) { return x.firstVcn < y.firstVcn; });

    GatheredRuns out{Unrecoverable::None, {}, baseRuns, true};
    std::uint64_t clusters = 0;
    // The base runs' total is the VCN the first extension piece must start at.
    for (const DataRun& r : baseRuns.runs) clusters += r.clusters;
    // One buffer is reused for every extension record read.
    std::vector<std::uint8_t> record(g.RecordSize);
    for (const auto& piece : pieces) {
        const std::string which = named(piece.record);
        if (const auto why = readExtension(volume, layout, piece, baseNumber, record); why != Unrecoverable::None)
            return fail(why, which + (why == Unrecoverable::ExtensionReused ? " belongs to another file now" : " cannot be read"));
        const ByteView data = dataPiece(record, piece.firstVcn, streamName);
        if (data.size() == 0) return fail(Unrecoverable::ExtensionReused, which + " no longer holds the data piece");
        // Example: base runs of 100 clusters require the next piece to start at VCN 100. A
        // duplicate entry for a piece fails here too, unless that piece held no clusters.
        if (piece.firstVcn != clusters)
            return fail(Unrecoverable::DamagedRuns, which + ": its piece does not continue the previous one");
        const auto more = DecodeDataRuns(data);
        if (!more.ok) return fail(Unrecoverable::DamagedRuns, which + ": its data runs are corrupt");
        // Advancing the count makes the next piece's check continue from this one's end.
        for (const DataRun& run : more.runs) clusters += run.clusters;
        out.runs.runs.insert(out.runs.runs.end(), more.runs.begin(), more.runs.end());
    }
    return out;
}

std::vector<std::uint8_t> FileNameFromExtensions(platform::ByteSource& volume, const MftLayout& layout,
                                                 std::span<const std::uint8_t> baseRecord, std::uint64_t baseNumber) {
    const auto list = ReadAttributeListValue(volume, baseRecord, layout.Geometry());
    std::vector<std::uint8_t> record(layout.Geometry().RecordSize);
    std::size_t tried = 0;
    for (const auto& e : DecodeAttributeList(ByteView(list))) {
        // Only file name entries held in other records are tried.
        if (e.type != atFileName || e.record == baseNumber) continue;
        // Bounds the reads a damaged list can cause.
        if (++tried > kMaxPieces) break;
        // An unreadable or reused record is passed over and the next entry is tried.
        if (readExtension(volume, layout, e, baseNumber, record) != Unrecoverable::None) continue;
        const auto name = FindAttribute(record, atFileName, true);
        // The first name found is returned as a copy.
        if (!name.empty()) return std::vector<std::uint8_t>(name.begin(), name.end());
    }
    // No usable name anywhere gives an empty result, which DecodeDeletedFile treats as no name.
    return {};
}

}  // namespace tarvik::ntfs
