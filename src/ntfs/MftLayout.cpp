/*
 * Maps byte offsets in the MFT to positions on the volume and reads records through that map. The
 * constructor turns data runs into extents laid end to end in MFT order, and Segments cuts a byte
 * range of the MFT into volume pieces that ReadMftBytes and ReadRecordAt read. ReadMftLayout
 * builds the map from record 0 (taken from the mirror when damaged). It then follows record 0's
 * attribute list through the extension records holding the later pieces, finding each with the map
 * built so far. MftDamageText words what ended the map early.
 */
#include "ntfs/MftLayout.h"

#include "ntfs/AttributeList.h"
#include "ntfs/Attributes.h"
#include "ntfs/Fixups.h"
#include "ntfs/MftMirror.h"

#include "util/DiskPosition.h"

#include <algorithm>
#include <cerrno>

namespace tarvik::ntfs {

MftLayout::MftLayout(const TNtfsGeometry& geometry, std::uint64_t dataSize, std::vector<DataRun> runs)
    : geometry_(geometry), dataSize_(dataSize) {
    const std::uint64_t cluster = geometry.BytesPerCluster;
    std::uint64_t mftByte = 0;
    for (const DataRun& run : runs) {
        if (mftByte >= dataSize_) break;
        // Runs come from disk: a length past the data size (or past 2^64 bytes) is cut there.
        const std::uint64_t left = dataSize_ - mftByte;
        // Comparing counts rather than multiplying keeps clusters × cluster from overflowing. For
        // example, with 4,096-byte clusters and 10,000 bytes left, a run of 3 or more clusters
        // gives 10,000 bytes and one of 2 gives 8,192.
        const std::uint64_t length = run.clusters >= left / cluster + 1 ? left : run.clusters * cluster;
        // A sparse run, or one whose byte position would overflow, becomes a sparse extent at
        // position 0.
        const bool onVolume = !run.sparse && run.lcn <= UINT64_MAX / cluster;
        if (length > 0) extents_.push_back({mftByte, onVolume ? run.lcn * cluster : 0, length, !onVolume});
        // Sparse extents still advance the offset, so later extents keep their MFT positions.
        mftByte += length;
    }
}

std::vector<MftSegment> MftLayout::Segments(std::uint64_t mftByte, std::uint64_t count) const {
    std::vector<MftSegment> pieces;
    for (const Extent& e : extents_) {
        if (count == 0) break;
        if (mftByte >= e.mftByte + e.length || mftByte < e.mftByte) continue;
        // One sparse extent in the range makes the whole range unreadable.
        if (e.sparse) return {};
        const std::uint64_t within = mftByte - e.mftByte;
        // For example, with extents [0, 8192) and [8192, …), 2,048 bytes from offset 7,168 become
        // 1,024 bytes at the end of the first extent and 1,024 at the start of the second.
        const std::uint64_t n = std::min(count, e.length - within);
        pieces.push_back({e.volumePosition + within, n});
        mftByte += n;
        count -= n;
    }
    // A range past the mapped end, or one of zero bytes, also gives an empty list, which the
    // readers take as failure.
    if (count != 0) return {};
    return pieces;
}

std::optional<std::uint64_t> MftLayout::RecordPosition(std::uint64_t index) const {
    const std::uint64_t rs = geometry_.RecordSize;
    if (index >= RecordCount()) return std::nullopt;
    const auto pieces = Segments(index * rs, rs);
    if (pieces.empty()) return std::nullopt;
    // A record split across extents is placed by its first piece only.
    return pieces.front().volumePosition;
}

std::uint64_t MftLayout::ReachableBytes(std::uint64_t volumeSize) const {
    std::uint64_t end = 0;
    for (const Extent& e : extents_) {
        // Only a leading stretch of extents that follow each other, lie on the volume and are not
        // sparse counts.
        if (e.sparse || e.mftByte != end || e.volumePosition >= volumeSize) break;
        // An extent that runs past the end still places the records before it.
        end += std::min(e.length, volumeSize - e.volumePosition);
        // For example, with a 1,000,000-byte volume, an extent at 999,000 adds 1,000 bytes and
        // ends the count.
        if (e.length > volumeSize - e.volumePosition) break;
    }
    return end;
}

std::uint64_t MftLayout::MappedBytes() const {
    // This includes sparse extents, so it is how far the runs map, not how much can be read.
    return extents_.empty() ? 0 : extents_.back().mftByte + extents_.back().length;
}

std::optional<MftRunOutside> RunOutsideVolume(const std::vector<DataRun>& runs, std::uint64_t volumeClusters,
                                              std::uint64_t record, std::optional<std::uint64_t> at) {
    for (const DataRun& run : runs)
        if (!run.sparse && (run.lcn > volumeClusters || run.clusters > volumeClusters - run.lcn))
            return MftRunOutside{record, run.lcn, run.clusters, at};
    return std::nullopt;
}

std::string MftDamageText(const MftLayoutResult& result, std::uint64_t volumeBytes, std::uint64_t firstUnread) {
    if (!result.layout) return "";
    const MftLayout& mft = *result.layout;
    const std::uint64_t records = mft.RecordCount();
    // Only whole records count, so a record that is partly mapped counts as uncovered.
    const std::uint64_t covered = mft.MappedBytes() / mft.Geometry().RecordSize;
    std::string text;
    // A run leaving the volume is reported ahead of a short mapping.
    if (result.outside) {
        const auto& run = *result.outside;
        text = (run.at ? DiskPositionPrefix(*run.at, mft.Geometry().BytesPerSector) : std::string()) + "MFT record " +
               std::to_string(run.record) + ": a data run of the MFT leaves the volume (" +
               std::to_string(run.clusters) + " clusters from cluster " + std::to_string(run.firstCluster) +
               ", the volume has " + std::to_string(volumeBytes / mft.Geometry().BytesPerCluster) + ")";
    } else if (covered < records) {
        text = (result.runsAt ? DiskPositionPrefix(*result.runsAt, mft.Geometry().BytesPerSector) : std::string()) +
               "MFT record 0: the MFT's data runs cover " + std::to_string(covered) + " records, its size says " +
               std::to_string(records);
    } else {
        return "";
    }
    // The unread range is appended to either message.
    if (firstUnread < records)
        text += "; MFT records " + std::to_string(firstUnread) + " to " + std::to_string(records - 1) + " are not read";
    return text;
}

std::optional<std::uint64_t> MftLayout::MftByteAt(std::uint64_t volumePosition) const {
    // Subtracting before comparing keeps position + length from overflowing; sparse extents have
    // no volume position and are skipped.
    for (const Extent& e : extents_)
        if (!e.sparse && volumePosition >= e.volumePosition && volumePosition - e.volumePosition < e.length)
            return e.mftByte + (volumePosition - e.volumePosition);
    return std::nullopt;
}

MftLayoutResult DecodeMftLayout(std::span<const std::uint8_t> record0, const TNtfsGeometry& geometry,
                                std::uint64_t recordPosition) {
    const auto dataAt = FindAttributeAt(record0, atData, false);
    const ByteView record(record0, recordPosition);
    // Each refusal names the field it judged: where it lies on the volume.
    const auto refuse = [](std::string why, std::uint64_t at) {
        MftLayoutResult result;
        result.error = std::move(why);
        result.errorAt = at;
        return result;
    };
    if (!dataAt) return refuse("the MFT's first record has no data attribute", record.diskOffset(kRecordFirstAttribute));
    const ByteView data = record.sub(*dataAt, record.u32or0(*dataAt + attr::kLength));
    const std::uint16_t flags = data.u16or0(attr::kFlags);
    if (flags == attr::kCompressed || flags == attr::kEncrypted || flags == attr::kSparse)
        return refuse("the MFT's data is marked compressed, encrypted or sparse", data.diskOffset(attr::kFlags));
    if (data.u8or0(attr::kNonResident) != attr::kIsNonResident)
        return refuse("the MFT's data attribute is not non-resident", data.diskOffset(attr::kNonResident));
    auto runs = DecodeDataRuns(data);
    if (!runs.ok) return refuse("the MFT's data runs are corrupt", data.diskOffset(data.u16or0(attr::kRunsOffset)));
    // The size comes from the attribute itself, and no record past it is mapped.
    return {MftLayout(geometry, data.u64or0(attr::kDataSize), std::move(runs.runs)), {}, {}, {}};
}

namespace {

constexpr std::uint64_t kMaxAttributeListBytes = 1 << 20;
// Real MFTs have a few dozen pieces; the cap keeps a hostile list from costing minutes.
constexpr std::size_t kMaxMftPieces = 4096;


// Where the run list of a record's data attribute lies on the volume, for messages.
std::optional<std::uint64_t> runListPosition(std::span<const std::uint8_t> record, std::uint64_t recordPosition) {
    const auto at = FindAttributeAt(record, atData, false);
    if (!at) return std::nullopt;
    const ByteView view(record, recordPosition);
    // The run list offset counts from the attribute's start.
    return view.diskOffset(*at + view.u16or0(*at + attr::kRunsOffset));
}

std::uint64_t clustersOf(const std::vector<DataRun>& runs) {
    std::uint64_t total = 0;
    for (const DataRun& r : runs) total += r.clusters;
    return total;
}

}  // namespace

// Resident lists are copied from the record, and non-resident ones are read through an MftLayout
// over their own runs. No list, corrupt runs, a list over 1 MiB or a failed read all give an empty
// value, the same as having no list.
std::vector<std::uint8_t> ReadAttributeListValue(platform::ByteSource& volume, std::span<const std::uint8_t> record,
                                                 const TNtfsGeometry& geometry) {
    const auto attribute = FindAttribute(record, kAttributeListType, false);
    const ByteView a(attribute);
    if (a.size() == 0) return {};
    if (a.u8or0(attr::kNonResident) != attr::kIsNonResident) {
        const ByteView value = attr::ResidentValue(a);
        return {value.bytes().begin(), value.bytes().end()};
    }
    const auto runs = DecodeDataRuns(a);
    const std::uint64_t size = a.u64or0(attr::kDataSize);
    if (!runs.ok || size > kMaxAttributeListBytes) return {};
    const MftLayout pieces(geometry, size, runs.runs);  // the same mapping, over the list's clusters
    std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
    if (!ReadMftBytes(volume, pieces, 0, value)) return {};
    return value;
}

MftLayoutResult ReadMftLayout(platform::ByteSource& volume, const NtfsBootInfo& boot) {
    const TNtfsGeometry& g = boot.geometry;
    // A damaged record 0 is read from $MFTMirr: the runs of the MFT are all the scan needs of it.
    auto early = ReadEarlyRecord(volume, boot, 0);
    // An empty record with a failed status is a read error; with a good status, the record was
    // read but did not pass as valid.
    if (early.bytes.empty() && !early.status)
        return {std::nullopt, "cannot read the MFT's first record: " + early.status.describe(), {}, {}};
    if (early.bytes.empty()) return {std::nullopt, "the MFT's first record is not valid", early.faultAt, {}};
    const std::vector<std::uint8_t>& record = early.bytes;
    auto decoded = DecodeMftLayout(record, g, early.position);
    decoded.fromMirror = early.fromMirror;
    if (early.fromMirror) decoded.damageAt = early.faultAt;
    if (!decoded.layout) return decoded;
    const std::uint64_t dataSize = decoded.layout->DataSize();
    const std::uint64_t volumeClusters = boot.volumeBytes / g.BytesPerCluster;

    // A run that leaves the volume is corrupt: where its clusters (and those of the runs after
    // it) lie is not known, so the mapping ends before it and the records from there on are
    // not read rather than read from the wrong place.
    std::vector<DataRun> runs;
    std::optional<MftRunOutside> outside;
    const auto takeRuns = [&](const std::vector<DataRun>& more, std::uint64_t from, std::optional<std::uint64_t> at) {
        for (const DataRun& run : more) {
            // Checking one run at a time keeps the runs before a bad one in the mapping.
            outside = RunOutsideVolume({run}, volumeClusters, from, at);
            if (outside) return false;
            runs.push_back(run);
        }
        return true;
    };
    const auto runsAt = runListPosition(record, early.position);
    // The lambda reads runs and outside when it is called, so each return reports how far the
    // mapping got.
    const auto done = [&] {
        return MftLayoutResult{MftLayout(g, dataSize, runs), {}, {}, outside, early.fromMirror, decoded.damageAt, runsAt};
    };
    if (!takeRuns(DecodeDataRuns(ByteView(FindAttribute(record, atData, false))).runs, 0, runsAt)) return done();

    // A long MFT keeps the later pieces of its data attribute in other records, named by
    // record 0's attribute list; each piece's runs continue the mapping.
    const auto list = ReadAttributeListValue(volume, record, g);
    std::vector<AttributeListEntry> pieces;
    for (const auto& e : DecodeAttributeList(ByteView(list)))
        if (e.type == atData && !e.named && e.firstVcn > 0) pieces.push_back(e);
    // The cap applies in list order, before sorting.
    if (pieces.size() > kMaxMftPieces) pieces.resize(kMaxMftPieces);
    std::sort(pieces.begin(), pieces.end(), [](const auto& x, const auto& y) { return x.firstVcn < y.firstVcn; });

    std::vector<std::uint8_t> extension(g.RecordSize);
    for (const auto& piece : pieces) {
        // For example, with 100 clusters mapped so far, only a piece starting at VCN 100 continues
        // the mapping; one at 120 ends it.
        if (piece.firstVcn != clustersOf(runs)) break;  // a gap: the mapping ends here
        // The map is rebuilt for each piece, so an extension record lying in clusters that a
        // previous piece just added can be found.
        const MftLayout sofar(g, dataSize, runs);
        const auto position = sofar.RecordPosition(piece.record);
        if (!position || !ReadRecordAt(volume, &sofar, *position, extension) || !ApplyFixups(extension)) break;
        const auto data = FindAttribute(extension, atData, false);
        const ByteView d(data);
        // The piece must be non-resident and start at the VCN the list gave it.
        if (d.size() == 0 || d.u8or0(attr::kNonResident) != attr::kIsNonResident || d.u64or0(attr::kFirstVcn) != piece.firstVcn) break;
        const auto more = DecodeDataRuns(d);
        if (!more.ok || !takeRuns(more.runs, piece.record, runListPosition(extension, *position))) break;
    }
    return done();
}

platform::ReadStatus ReadMftBytes(platform::ByteSource& volume, const MftLayout& layout, std::uint64_t mftByte,
                                  std::span<std::uint8_t> out) {
    const auto pieces = layout.Segments(mftByte, out.size());
    // The error carries the MFT offset and length asked for.
    if (pieces.empty()) return platform::ReadStatus::failure(EIO, mftByte, out.size());
    std::size_t done = 0;
    for (const MftSegment& piece : pieces) {
        const auto status = volume.readAt(piece.volumePosition, out.subspan(done, piece.length));
        // Pieces fill out in order, so on a failed read the bytes before it are already written.
        if (!status) return status;
        done += piece.length;
    }
    return platform::ReadStatus::success();
}

platform::ReadStatus ReadRecordAt(platform::ByteSource& volume, const MftLayout* layout, std::uint64_t position,
                                  std::span<std::uint8_t> record) {
    if (layout) {
        const auto mftByte = layout->MftByteAt(position);
        // A position inside the MFT is read through the map, so a record split across two extents
        // comes back whole; any other position is read directly from the volume.
        if (mftByte && !layout->Segments(*mftByte, record.size()).empty())
            return ReadMftBytes(volume, *layout, *mftByte, record);
    }
    return volume.readAt(position, record);
}

}  // namespace tarvik::ntfs
