#include "ntfs/Scan.h"

#include "ntfs/AttributeList.h"
#include "ntfs/Attributes.h"
#include "ntfs/BootSectorCopy.h"
#include "ntfs/ClusterBitmap.h"
#include "ntfs/DataStreams.h"
#include "ntfs/ExtensionData.h"
#include "ntfs/Recoverability.h"
#include "ntfs/Fixups.h"
#include "ntfs/MftLayout.h"
#include "ntfs/MftWalk.h"
#include "ntfs/RecordAttributes.h"
#include "ntfs/StreamRows.h"
#include "ntfs/Volume.h"
#include "util/DiskPosition.h"
#include "util/Hex.h"

#include <utility>

namespace tarvik::ntfs {

namespace {

constexpr std::size_t kSerial = 0x48;

// Collects found files and hands them over every kBatchFiles files or kBatchMs, whichever
// comes first: one hand-over per file would make the window lay out its list once per file.
class Batcher {
public:
    Batcher(ScanSink& sink, const platform::Clock& clock) : sink_(sink), clock_(clock), last_(clock.tickMs()) {}

    void add(FoundFile file) {
        batch_.push_back(std::move(file));
        ++found_;
        if (batch_.size() >= kBatchFiles) flush();
    }
    void visited(std::uint64_t done) {
        done_ = done;
        // The clock is asked every 64 records only: it is cheap, but not free.
        if ((done & 63) == 0 && clock_.tickMs() - last_ >= kBatchMs) flush();
    }
    void flush() {
        sink_.Visited(done_);
        if (!batch_.empty()) {
            // The next batch's room is taken before this one is let go: freed first, it would
            // leave the heap's top free, which the C library hands back to the system and then
            // has to fault in again, page by page, for every batch.
            std::vector<FoundFile> next;
            next.reserve(batch_.size());
            sink_.Found(std::exchange(batch_, std::move(next)));
        }
        last_ = clock_.tickMs();
    }
    std::uint64_t found() const { return found_; }

private:
    ScanSink& sink_;
    const platform::Clock& clock_;
    std::uint32_t last_;
    std::vector<FoundFile> batch_;
    std::uint64_t done_ = 0;
    std::uint64_t found_ = 0;
};

ScanResult endEarly(ScanSink& sink, std::string error) {
    sink.Finished(false);
    ScanResult result;
    result.error = std::move(error);
    return result;
}

// A file (or a named stream's row) whose runs continue in extension records (rare: its
// record holds an attribute list) is judged on all its runs, which costs the reads of those
// records.
void judgeExtensions(platform::ByteSource& volume, const MftLayout& mft, std::span<const std::uint8_t> record,
                     std::uint64_t index, const ClusterBitmap* bitmap, FoundFile& file) {
    if (AttributeIn(record, kAttributeListType, false).empty()) return;
    const auto data = file.stream ? FindNamedData(record, file.stream->attributeId, file.stream->name)
                                  : FindUnnamedData(record);
    const ByteView d(data);
    if (d.u8or0(attr::kNonResident) != attr::kIsNonResident) return;
    const auto gathered = GatherDataRuns(volume, mft, record, index, DecodeDataRuns(d),
                                         file.stream ? file.stream->name : std::string());
    const auto why = gathered.why != Unrecoverable::None ? gathered.why : AssessRuns(gathered.runs, bitmap);
    if (why == Unrecoverable::None) return;
    file.recoverable = false;
    file.reason = ReasonText(why);
}

std::string CopiesReadText(const BootSectorRead& boot, const MftLayoutResult& layout, std::uint32_t sectorBytes) {
    std::string text;
    if (boot.copyOffset)
        text = "the boot sector is damaged; its backup copy at " + DiskPositionText(*boot.copyOffset, sectorBytes) +
               " was read";
    if (layout.fromMirror)
        text += (text.empty() ? "" : "; ") + std::string("the MFT's first record is damaged") +
                (layout.damageAt ? " at " + DiskPositionText(*layout.damageAt, sectorBytes) : std::string()) +
                "; its copy in $MFTMirr was read";
    return text;
}

}  // namespace

std::string DriveSizeText(std::uint64_t volumeBytes) { return "Size : " + std::to_string(volumeBytes) + " Byte"; }
std::string MftPlaceText(std::uint64_t mftOffset) { return "MFT place : 0x" + HexText(mftOffset, 2); }
std::string MftSizeText(std::uint64_t mftBytes) { return "MFT size : " + std::to_string(mftBytes) + " 字节"; }
std::string MftRecordsText(std::uint64_t recordCount) { return "Files : " + std::to_string(recordCount); }

std::string IncompleteScanText(const ScanResult& result) {
    std::string text = result.mftDamage;
    if (!text.empty() && result.recordsPastEnd + result.recordsUnread > 0) text += "; besides, ";
    if (result.recordsPastEnd > 0)
        text += std::to_string(result.recordsPastEnd) + " MFT records lie past the end of the source (the image is cut short)";
    if (result.recordsUnread > 0)
        text += (text.empty() || text.back() == ' ' ? "" : " and ") + std::to_string(result.recordsUnread) +
                " MFT records could not be read";
    const bool missed = result.recordsPastEnd + result.recordsUnread > 0 || text.find(" not read") != std::string::npos;
    return missed ? text + "; deleted files among them are not listed" : text;
}

ScanResult RunScan(platform::ByteSource& volume, ScanSink& sink, const std::atomic<bool>& stop,
                   TNtfsGeometry* geometryOut, const platform::Clock& clock) {
    const BootSectorRead bootSector = ReadBootSectorOrCopy(volume);
    const auto& boot = bootSector.bytes;
    // An unreadable first sector whose copy is intact is no reason to stop.
    const auto bootRead = bootSector.copyOffset ? platform::ReadStatus::success() : bootSector.status;
    const ByteView bootView(boot, bootSector.copyOffset.value_or(0));
    std::size_t bootFault = 0;
    const auto info = ParseGeometry(bootView, &bootFault);
    sink.SetFact(ScanFact::DriveName, "File name: " + (info ? ReadVolumeLabel(volume) : std::string()));
    sink.SetFact(ScanFact::DriveSerial, "SN: " + SerialText(bootView.u64or0(kSerial)));
    if (!bootRead) return endEarly(sink, "cannot read the boot sector: " + bootRead.describe());
    if (!info) {
        const std::string oem = OemIdOf(bootView);
        // The volume's sector size is not known yet: the boot sector's 512 bytes count.
        return endEarly(sink, DiskPositionPrefix(bootView.diskOffset(bootFault), kBootSectorSize) +
                                  (oem == "NTFS" ? "the NTFS boot sector holds an unusable geometry"
                                                 : "not an NTFS volume (no \"NTFS\" in the boot sector)"));
    }
    if (geometryOut) *geometryOut = info->geometry;
    sink.SetFact(ScanFact::DriveSize, DriveSizeText(info->volumeBytes));
    sink.SetFact(ScanFact::DriveMFTLocation, MftPlaceText(info->mftOffset));

    auto layout = ReadMftLayout(volume, *info);
    if (!layout.layout)
        return endEarly(sink, (layout.errorAt ? DiskPositionPrefix(*layout.errorAt, info->geometry.BytesPerSector)
                                              : std::string()) +
                                  layout.error);
    const MftLayout& mft = *layout.layout;
    sink.SetFact(ScanFact::DriveMFTSize, MftSizeText(mft.DataSize()));
    sink.SetFact(ScanFact::DriveMFTRecordsCount, MftRecordsText(mft.RecordCount()));

    // Read once: a deleted file whose clusters are in use again is shown as lost.
    const auto bitmap = ReadClusterBitmap(volume, mft);
    const ClusterBitmap* bits = bitmap ? &*bitmap : nullptr;

    sink.LoopStarting(mft.RecordCount());
    ScanResult result;
    result.loopRan = true;
    result.readFromCopies = CopiesReadText(bootSector, layout, info->geometry.BytesPerSector);
    sink.WatchFolders(result.folders);
    Batcher batcher(sink, clock);
    std::uint64_t done = 0;
    // The records the runs place on the volume; of those, the walk reads the ones that the
    // source holds. Those past the source are counted apart from those the runs do not place.
    const std::uint64_t walkEnd = WalkEnd(volume, mft);
    const std::uint64_t placed =
        std::min(mft.RecordCount(), mft.ReachableBytes(info->volumeBytes) / mft.Geometry().RecordSize);
    result.recordsPastEnd = placed > walkEnd ? placed - std::min(placed, std::max(walkEnd, kFirstUserRecord)) : 0;
    result.mftDamage = MftDamageText(layout, info->volumeBytes, std::max(placed, kFirstUserRecord));
    WalkMftRecords(volume, mft, kFirstUserRecord, [&](const MftRecordVisit& r) {
        if (stop.load(std::memory_order_relaxed)) {
            result.stopped = true;
            return false;
        }
        // Most records are in use: their flags word (in the first sector, which the fixups
        // leave alone but for its last two bytes) rules them out before the fixups are checked.
        if (!r.readable) ++result.recordsUnread;
        if (r.readable) {
            const std::uint16_t flags = ByteView(r.bytes).u16or0(kRecordFlags);
            if (flags == 0 && ApplyFixups(r.bytes)) {
                const RecordAttributes attributes = AttributesOf(r.bytes);
                auto found = DecodeDeletedFile(r.bytes, attributes, r.index, r.position, bits);
                if (!found && attributes.fileName.empty() && attributes.attributeList) {
                    const auto name = FileNameFromExtensions(volume, mft, r.bytes, r.index);
                    if (!name.empty()) found = DecodeDeletedFile(r.bytes, attributes, r.index, r.position, bits, name);
                }
                if (found) {
                    if (found->recoverable && attributes.attributeList)
                        judgeExtensions(volume, mft, r.bytes, r.index, bits, *found);
                    auto streams = attributes.namedData ? NamedStreamRows(r.bytes, *found, bits) : std::vector<FoundFile>();
                    batcher.add(std::move(*found));
                    for (auto& row : streams) {
                        if (row.recoverable) judgeExtensions(volume, mft, r.bytes, r.index, bits, row);
                        batcher.add(std::move(row));
                    }
                }
            } else if ((flags & kRecordIsDirectory) && ApplyFixups(r.bytes)) {
                result.folders.AddRecord(r.bytes, r.index);
            }
        }
        batcher.visited(++done);
        return true;
    });
    batcher.flush();
    result.foundCount = batcher.found();
    sink.Finished(true);
    return result;
}

}  // namespace tarvik::ntfs
