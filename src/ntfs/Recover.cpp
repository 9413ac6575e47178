/*
 * Recovers a deleted file from its MFT record into an output file. RecoverRecord rereads the
 * record through the layout, checks its fixups and that its flags are still zero, then picks the
 * unnamed or a named data attribute. It gathers the runs, including later pieces from extension
 * records, and judges whether the data is recoverable. It then writes the resident value,
 * compressed units via copyCompressed, or plain clusters via copyRuns. Nothing is created on disk
 * until every check before OutputFile::create has passed. A failed copy discards the output; a
 * CutShort one is kept.
 */
#include "ntfs/Recover.h"

#include "ntfs/Attributes.h"
#include "ntfs/DataRuns.h"
#include "ntfs/DataStreams.h"
#include "ntfs/ExtensionData.h"
#include "ntfs/FileTime.h"
#include "ntfs/Fixups.h"
#include "ntfs/Lznt1.h"
#include "ntfs/Recoverability.h"
#include "platform/OutputFile.h"
#include "util/ByteView.h"
#include "util/DiskPosition.h"
#include "util/Hex.h"

#include <algorithm>
#include <vector>

namespace tarvik::ntfs {

namespace {

constexpr std::size_t kRecordNumber = 0x2C;  // in the record header (NTFS 3.1)
constexpr std::size_t kModified = 0x20, kAccessed = 0x30;  // in $STANDARD_INFORMATION, from the attribute's start

// The reason text is shown to the user as is.
RecoverOutcome failed(RecoverStatus status, std::string reason) { return {status, std::move(reason)}; }

std::string hexOffset(std::uint64_t offset) { return "0x" + HexText(offset); }

RecoverOutcome readFailed(std::uint64_t offset, const platform::ReadStatus& status) {
    return failed(RecoverStatus::ReadError, "read error at offset " + hexOffset(offset) + ": " + status.describe());
}

// A null pointer means the copy cannot be stopped; the relaxed load only polls a flag.
bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

RecoverOutcome stopOutcome() { return failed(RecoverStatus::Stopped, "stopped before the file was whole"); }

// The bytes that the runs' clusters hold, sparse ones included (saturating).
std::uint64_t heldBytes(const DataRunList& runs, std::uint32_t clusterBytes) {
    std::uint64_t clusters = 0;
    // Saturates at UINT64_MAX rather than wrapping, so a damaged run count never makes held
    // smaller than the data size.
    for (const DataRun& run : runs.runs) clusters = run.clusters > UINT64_MAX - clusters ? UINT64_MAX : clusters + run.clusters;
    // E.g. 3 clusters of 4096 bytes hold 12288; a cluster count past UINT64_MAX / clusterBytes
    // gives UINT64_MAX.
    return clusters > UINT64_MAX / clusterBytes ? UINT64_MAX : clusters * clusterBytes;
}

// Copies the clusters of the runs into the output, up to dataSize (which they cover, sparse
// runs as zeros).
RecoverOutcome copyRuns(platform::ByteSource& volume, const DataRunList& runs, std::uint64_t dataSize,
                        std::uint32_t clusterBytes, platform::OutputFile& out, const std::atomic<bool>* stop) {
    std::vector<std::uint8_t> buffer;
    std::string error;
    std::uint64_t left = dataSize;
    for (const DataRun& run : runs.runs) {
        if (left == 0) break;
        // Compares in clusters so that run.clusters × clusterBytes is only formed when it is below
        // left. E.g. left 10000 and 4096-byte clusters gives 10000/4096 + 1 = 3: a 3-cluster run
        // takes 10000, a 2-cluster run takes 8192.
        const std::uint64_t take = run.clusters >= left / clusterBytes + 1 ? left : run.clusters * clusterBytes;
        if (run.sparse) {
            if (!out.writeZeros(take, &error)) return failed(RecoverStatus::OutputError, error);
        } else {
            // Refuses a start that, with its length, would pass 2^64 bytes, so start + done cannot
            // wrap.
            if (run.lcn > (UINT64_MAX - take) / clusterBytes)
                return failed(RecoverStatus::CorruptRuns, "data run at cluster " + std::to_string(run.lcn) +
                                                              " lies past the end of any volume");
            const std::uint64_t start = run.lcn * clusterBytes;
            for (std::uint64_t done = 0; done < take;) {
                // Checked before every read, so a stop takes effect within one buffer.
                if (stopped(stop)) return stopOutcome();
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBytes, take - done));
                buffer.resize(n);
                const auto status = volume.readAt(start + done, buffer);
                if (!status) return readFailed(start + done, status);
                if (!out.write(buffer, &error)) return failed(RecoverStatus::OutputError, error);
                done += n;
            }
        }
        // take never exceeds left, so this cannot underflow.
        left -= take;
    }
    return {};
}

// The runs by virtual cluster: which clusters on disk (or none) hold clusters [vcn, vcn + n).
class ClusterMap {
public:
    // starts_ holds each run's first VCN, saturating. E.g. runs of 4 clusters, 8 sparse and 4
    // clusters give starts 0, 4, 12 and an end of 16. The map keeps a reference to the runs, so
    // the DataRunList must outlive it.
    explicit ClusterMap(const DataRunList& runs) : runs_(runs.runs) {
        std::uint64_t vcn = 0;
        for (const DataRun& run : runs_) {
            starts_.push_back(vcn);
            vcn = run.clusters > UINT64_MAX - vcn ? UINT64_MAX : vcn + run.clusters;
        }
        end_ = vcn;
    }
    std::uint64_t End() const { return end_; }
    // The VCN where the sparse stretch that holds `vcn` ends (End() past the runs).
    std::uint64_t SparseEnd(std::uint64_t vcn) const {
        // upper_bound minus one is the last run starting at or before vcn.
        auto i = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), vcn) - starts_.begin());
        // Moves past each consecutive sparse run. A vcn in an on-disk run comes back unchanged.
        for (i = i == 0 ? 0 : i - 1; i < runs_.size() && runs_[i].sparse; ++i) vcn = starts_[i] + runs_[i].clusters;
        return vcn;
    }
    // The pieces of [vcn, vcn + n) in order; what lies past the runs comes back sparse.
    std::vector<DataRun> Pieces(std::uint64_t vcn, std::uint64_t n) const {
        std::vector<DataRun> pieces;
        // E.g. with the runs above, Pieces(2, 6) gives 2 on-disk clusters at the first run's lcn +
        // 2, then 4 sparse ones.
        auto i = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), vcn) - starts_.begin());
        i = i == 0 ? 0 : i - 1;
        while (n > 0) {
            if (i >= runs_.size() || vcn >= end_) {
                pieces.push_back({0, n, true});
                break;
            }
            const DataRun& run = runs_[i];
            const std::uint64_t into = vcn - starts_[i];
            // Skips a run that ends at or before vcn, such as a zero-cluster run that shares its
            // start with the next.
            if (into >= run.clusters) {
                ++i;
                continue;
            }
            const std::uint64_t take = std::min(n, run.clusters - into);
            // On-disk pieces start into the run by as many clusters as vcn is past its start.
            pieces.push_back({run.sparse ? 0 : run.lcn + into, take, run.sparse});
            vcn += take;
            n -= take;
            ++i;
        }
        return pieces;
    }

private:
    const std::vector<DataRun>& runs_;
    std::vector<std::uint64_t> starts_;
    std::uint64_t end_ = 0;
};

// Reads the clusters of the pieces that are on disk, one after the other, into `into`.
RecoverOutcome readPieces(platform::ByteSource& volume, const std::vector<DataRun>& pieces,
                          std::uint32_t clusterBytes, std::vector<std::uint8_t>& into) {
    into.clear();
    for (const DataRun& piece : pieces) {
        // Sparse clusters add no bytes, so `into` holds only the stored clusters, back to back, as
        // the compressed stream they form.
        if (piece.sparse) continue;
        // Checked before the resize and read, so a damaged lcn names its cluster instead of
        // failing as a read.
        if (piece.lcn > volume.size() / clusterBytes)
            return failed(RecoverStatus::CorruptRuns, "data run at cluster " + std::to_string(piece.lcn) +
                                                          " lies past the volume's end");
        const std::size_t at = into.size();
        into.resize(at + static_cast<std::size_t>(piece.clusters * clusterBytes));
        const std::uint64_t start = piece.lcn * clusterBytes;
        const auto status = volume.readAt(start, std::span(into).subspan(at));
        if (!status) return readFailed(start, status);
    }
    return {};
}

// Writes a compressed attribute's content, one compression unit at a time: memory stays at
// two units whatever the file's size.
// unitShift is one NTFS writes (the caller checks).
RecoverOutcome copyCompressed(platform::ByteSource& volume, const DataRunList& runs, std::uint64_t dataSize,
                              const TNtfsGeometry& geometry, unsigned unitShift, platform::OutputFile& out,
                              const std::atomic<bool>* stop) {
    const std::uint32_t clusterBytes = geometry.BytesPerCluster;
    // unitShift comes from the attribute's compression unit field; e.g. a shift of 4 with
    // 4096-byte clusters gives 16-cluster, 64 KiB units.
    const std::uint64_t unitClusters = std::uint64_t{1} << unitShift;
    const std::uint64_t unitBytes = unitClusters * clusterBytes;
    const ClusterMap map(runs);
    std::vector<std::uint8_t> packed, unit(static_cast<std::size_t>(unitBytes));
    std::string error;
    std::uint64_t left = dataSize;
    for (std::uint64_t vcn = 0; left > 0; vcn += unitClusters) {
        if (vcn >= map.End()) break;  // the caller keeps dataSize within the runs
        if (stopped(stop)) return stopOutcome();
        const auto pieces = map.Pieces(vcn, unitClusters);
        std::uint64_t onDisk = 0;
        // Counts the unit's clusters that are stored on disk; the rest are sparse.
        for (const DataRun& piece : pieces) onDisk += piece.sparse ? 0 : piece.clusters;
        const std::uint64_t take = std::min(left, unitBytes);
        if (onDisk == 0) {
            // A long hole is skipped at once, not a unit at a time: a damaged run of 2^40
            // sparse clusters costs one seek.
            const std::uint64_t units = std::max<std::uint64_t>(1, (map.SparseEnd(vcn) - vcn) / unitClusters);
            // Compares in units so units × unitBytes is only formed when it fits within left;
            // otherwise the rest of the data is zeros.
            const std::uint64_t zeros = units > left / unitBytes ? left : units * unitBytes;
            if (!out.writeZeros(zeros, &error)) return failed(RecoverStatus::OutputError, error);
            left -= zeros;
            vcn += (units - 1) * unitClusters;
            continue;
        } else {
            if (auto read = readPieces(volume, pieces, clusterBytes, packed); !read.ok()) return read;
            // A unit whose clusters are all on disk is stored uncompressed and is copied as it is.
            if (onDisk == unitClusters) {
                std::copy(packed.begin(), packed.end(), unit.begin());
            } else if (!DecompressLznt1(packed, unit, &error)) {
                // onDisk is non-zero here, so a stored piece exists for the message.
                const auto stored = std::find_if(pieces.begin(), pieces.end(), [](const DataRun& p) { return !p.sparse; });
                return failed(RecoverStatus::CorruptData,
                              "the compressed data is corrupt at byte " + std::to_string(vcn * clusterBytes) +
                                  ", in its unit at " +
                                  DiskPositionText(stored->lcn * clusterBytes, geometry.BytesPerSector) + ": " + error);
            }
            // take trims the last unit to the bytes the data still needs.
            if (!out.write(std::span(unit).first(static_cast<std::size_t>(take)), &error))
                return failed(RecoverStatus::OutputError, error);
        }
        left -= take;
    }
    return {};
}

// Sets access and modification times from $STANDARD_INFORMATION. If only the modification time
// converts, it is used for both. If it does not convert, the file keeps the times of its writing.
void keepTimesOf(std::span<const std::uint8_t> record, platform::OutputFile& out) {
    const auto info = FindAttribute(record, atStandardInformation, false);
    const ByteView si(info);
    const auto modified = FileTimeToTimespec(si.u64or0(kModified));
    const auto accessed = FileTimeToTimespec(si.u64or0(kAccessed));
    if (modified && accessed) out.setTimesAtClose(*accessed, *modified);
    else if (modified) out.setTimesAtClose(*modified, *modified);
}

}  // namespace

RecoverOutcome RecoverRecord(platform::ByteSource& volume, std::uint64_t position, const TNtfsGeometry& geometry,
                             const std::string& outputPath, const RecoverContext& context) {
    // Both are divisors further on, in heldBytes and the cluster arithmetic, so zero is refused
    // here.
    if (geometry.RecordSize == 0 || geometry.BytesPerCluster == 0)
        return failed(RecoverStatus::NotARecord, "no volume geometry (scan the volume first)");
    std::vector<std::uint8_t> record(geometry.RecordSize);
    const auto read = ReadRecordAt(volume, context.layout, position, record);
    if (!read) return readFailed(position, read);
    // A record that fails its fixups may have been overwritten since the scan, so nothing is read
    // from it.
    if (!ApplyFixups(record))
        return failed(RecoverStatus::NotARecord, "no valid MFT record at " + hexOffset(position));
    // What the record says is named by its place on the volume, in the volume's sectors.
    const ByteView recordView(record, position);
    const auto placeOf = [&](std::size_t at) {
        return DiskPositionPrefix(recordView.diskOffset(at), geometry.BytesPerSector);
    };
    // Any non-zero flags word refuses the record.
    if (recordView.u16or0(kRecordFlags) != 0)
        return failed(RecoverStatus::NotDeleted,
                      placeOf(kRecordFlags) + "the record is no longer a deleted file (reused since the scan)");
    const auto attribute = context.stream ? NamedDataIn(record, context.stream->attributeId, context.stream->name)
                                          : UnnamedDataIn(record);
    const ByteView data(attribute);
    if (data.size() == 0)
        return failed(RecoverStatus::NoData, placeOf(0) + (context.stream ? "the record no longer holds this stream"
                                                                          : "the record has no data attribute"));
    // The attribute's span lies inside `record`, so this is its offset, used to place its fields
    // on the volume.
    const auto attributeAt = static_cast<std::size_t>(attribute.data() - record.data());
    const std::string runsPlace = placeOf(attributeAt + data.u16or0(attr::kRunsOffset));

    const bool resident = data.u8or0(attr::kNonResident) != attr::kIsNonResident;
    DataRunList runs;
    bool fromList = false;  // the runs were gathered through an attribute list
    if (!resident) {
        runs = DecodeDataRuns(data);
        if (!runs.ok) return failed(RecoverStatus::CorruptRuns, runsPlace + "the data runs are corrupt");
        // The later pieces of the runs, in the extension records its attribute list names.
        if (context.layout) {
            const auto mftByte = context.layout->MftByteAt(position);
            // The MFT index comes from the record's place in the MFT's data when the layout maps
            // it; otherwise from the number in the record's own header.
            const std::uint64_t number = mftByte ? *mftByte / geometry.RecordSize : ByteView(record).u32or0(kRecordNumber);
            auto gathered = GatherDataRuns(volume, *context.layout, record, number, runs,
                                           context.stream ? context.stream->name : std::string());
            // A reused extension record gets its own status; every other reason from gathering
            // counts as corrupt runs.
            if (gathered.why == Unrecoverable::ExtensionReused)
                return failed(RecoverStatus::ExtensionReused, std::string(ReasonText(gathered.why)) + ": " + gathered.detail);
            if (gathered.why != Unrecoverable::None)
                return failed(RecoverStatus::CorruptRuns, std::string(ReasonText(gathered.why)) + ": " + gathered.detail);
            runs = std::move(gathered.runs);
            fromList = gathered.fromList;
        }
    }
    // Runs gathered from extension records may have the bad one elsewhere than the base's list.
    const std::string badRunPlace = fromList ? std::string() : runsPlace;
    // The encrypted flag is checked before the runs are judged, so an encrypted file is refused
    // even when its clusters are free.
    const auto verdict = resident ? AssessData(data, context.bitmap)
                         : (data.u16or0(attr::kFlags) & attr::kEncrypted) ? Unrecoverable::Encrypted
                                                                                : AssessRuns(runs, context.bitmap);
    switch (verdict) {
        case Unrecoverable::Encrypted:
            return failed(RecoverStatus::Encrypted, "the file is encrypted; its clusters hold only ciphertext");
        case Unrecoverable::DamagedRuns:
            return failed(RecoverStatus::CorruptRuns, badRunPlace + "damaged data runs: they reach past the volume's clusters");
        case Unrecoverable::ClustersReused:
            return failed(RecoverStatus::ClustersReused, "data clusters reused by a live file");
        default: break;
    }

    const std::uint16_t flags = data.u16or0(attr::kFlags);
    // A zero compression unit field treats the data as uncompressed even with the flag set.
    const bool compressed = !resident && (flags & attr::kCompressed) && data.u16or0(attr::kCompressionUnit) != 0;
    // Judged before it becomes a shift: a damaged field may hold any 16-bit value.
    if (compressed && !IsCompressionUnitNtfsWrites(data.u16or0(attr::kCompressionUnit), geometry.BytesPerCluster))
        return failed(RecoverStatus::CorruptRuns, placeOf(attributeAt + attr::kCompressionUnit) +
                                                      "the compression unit field (" +
                                                      std::to_string(data.u16or0(attr::kCompressionUnit)) +
                                                      ") is not one NTFS writes");

    std::string error;
    auto out = platform::OutputFile::create(outputPath, &error);
    if (!out) return failed(RecoverStatus::OutputError, error);
    RecoverOutcome outcome;
    // Resident data has no size or runs here; its value is written whole below.
    const std::uint64_t size = resident ? 0 : data.u64or0(attr::kDataSize);
    // Held is what the runs can give. E.g. a size of 10000 with runs of 2 clusters of 4096 gives
    // 8192, which is copied and then reported as cut short.
    const std::uint64_t held = resident ? 0 : std::min(size, heldBytes(runs, geometry.BytesPerCluster));
    if (resident) {
        const ByteView value = attr::ResidentValue(data);
        if (!out->write(value.bytes(), &error)) outcome = failed(RecoverStatus::OutputError, error);
    } else if (compressed) {
        outcome = copyCompressed(volume, runs, held, geometry, data.u16or0(attr::kCompressionUnit), *out, context.stop);
    } else {
        outcome = copyRuns(volume, runs, held, geometry.BytesPerCluster, *out, context.stop);
    }
    // A run that lies past the volume is named by the run list that holds it.
    if (outcome.status == RecoverStatus::CorruptRuns) outcome.reason = badRunPlace + outcome.reason;
    // Past the pieces an attribute list names, the data is lost, not zeros: the list was cut
    // (ntfs-3g drops the last piece's entry when it deletes such a file).
    if (outcome.ok() && held < size)
        outcome = failed(RecoverStatus::CutShort,
                         "cut short after byte " + std::to_string(held) + " of " + std::to_string(size) +
                             (fromList ? ": the attribute list names no piece past it" : ": its data runs end there"));
    // A cut-short file is kept as far as it goes; any other failure deletes the partial output.
    const bool keep = outcome.ok() || outcome.status == RecoverStatus::CutShort;
    // The times are set before close, which applies them.
    if (keep && context.keepTimes) keepTimesOf(record, *out);
    if (keep && !out->close(&error)) outcome = failed(RecoverStatus::OutputError, error);
    if (!keep) out->discard();
    return outcome;
}

}  // namespace tarvik::ntfs
