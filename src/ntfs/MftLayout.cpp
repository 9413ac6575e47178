#include "ntfs/MftLayout.h"

#include "ntfs/Attributes.h"
#include "ntfs/Fixups.h"

#include <cerrno>

namespace tarvik::ntfs {

namespace {
constexpr std::size_t kNonResident = 0x08, kFlags = 0x0C, kDataSize = 0x30;
constexpr std::uint16_t kCompressed = 0x0001, kEncrypted = 0x4000, kSparse = 0x8000;
}  // namespace

MftLayout::MftLayout(const TNtfsGeometry& geometry, std::uint64_t dataSize, std::vector<DataRun> runs)
    : geometry_(geometry), dataSize_(dataSize) {
    const std::uint64_t cluster = geometry.BytesPerCluster;
    std::uint64_t mftByte = 0;
    for (const DataRun& run : runs) {
        if (mftByte >= dataSize_) break;
        // Runs come from disk: a length past the data size (or past 2^64 bytes) is cut there.
        const std::uint64_t left = dataSize_ - mftByte;
        const std::uint64_t length = run.clusters >= left / cluster + 1 ? left : run.clusters * cluster;
        const bool onVolume = !run.sparse && run.lcn <= UINT64_MAX / cluster;
        if (length > 0) extents_.push_back({mftByte, onVolume ? run.lcn * cluster : 0, length, !onVolume});
        mftByte += length;
    }
}

std::vector<MftSegment> MftLayout::Segments(std::uint64_t mftByte, std::uint64_t count) const {
    std::vector<MftSegment> pieces;
    for (const Extent& e : extents_) {
        if (count == 0) break;
        if (mftByte >= e.mftByte + e.length || mftByte < e.mftByte) continue;
        if (e.sparse) return {};
        const std::uint64_t within = mftByte - e.mftByte;
        const std::uint64_t n = std::min(count, e.length - within);
        pieces.push_back({e.volumePosition + within, n});
        mftByte += n;
        count -= n;
    }
    if (count != 0) return {};
    return pieces;
}

std::optional<std::uint64_t> MftLayout::RecordPosition(std::uint64_t index) const {
    const std::uint64_t rs = geometry_.RecordSize;
    if (index >= RecordCount()) return std::nullopt;
    const auto pieces = Segments(index * rs, rs);
    if (pieces.empty()) return std::nullopt;
    return pieces.front().volumePosition;
}

std::uint64_t MftLayout::ReachableBytes(std::uint64_t volumeSize) const {
    std::uint64_t end = 0;
    for (const Extent& e : extents_) {
        if (e.sparse || e.mftByte != end || e.volumePosition > volumeSize || e.length > volumeSize - e.volumePosition)
            break;
        end += e.length;
    }
    return end;
}

std::optional<std::uint64_t> MftLayout::MftByteAt(std::uint64_t volumePosition) const {
    for (const Extent& e : extents_)
        if (!e.sparse && volumePosition >= e.volumePosition && volumePosition - e.volumePosition < e.length)
            return e.mftByte + (volumePosition - e.volumePosition);
    return std::nullopt;
}

MftLayoutResult DecodeMftLayout(std::span<const std::uint8_t> record0, const TNtfsGeometry& geometry) {
    const auto attribute = FindAttribute(record0, atData, false);
    const ByteView data(attribute);
    if (data.size() == 0) return {std::nullopt, "the MFT's first record has no data attribute"};
    const std::uint16_t flags = data.u16or0(kFlags);
    if (flags == kCompressed || flags == kEncrypted || flags == kSparse)
        return {std::nullopt, "the MFT's data is marked compressed, encrypted or sparse"};
    if (data.u8or0(kNonResident) != 1) return {std::nullopt, "the MFT's data attribute is not non-resident"};
    auto runs = DecodeDataRuns(data);
    if (!runs.ok) return {std::nullopt, "the MFT's data runs are corrupt"};
    return {MftLayout(geometry, data.u64or0(kDataSize), std::move(runs.runs)), {}};
}

MftLayoutResult ReadMftLayout(platform::ByteSource& volume, const NtfsBootInfo& boot) {
    std::vector<std::uint8_t> record(boot.geometry.RecordSize);
    const auto status = volume.readAt(boot.mftOffset, record);
    if (!status) return {std::nullopt, "cannot read the MFT's first record: " + status.describe()};
    if (!ApplyFixups(record, boot.geometry)) return {std::nullopt, "the MFT's first record is not valid"};
    return DecodeMftLayout(record, boot.geometry);
}

platform::ReadStatus ReadMftBytes(platform::ByteSource& volume, const MftLayout& layout, std::uint64_t mftByte,
                                  std::span<std::uint8_t> out) {
    const auto pieces = layout.Segments(mftByte, out.size());
    if (pieces.empty()) return platform::ReadStatus::failure(EIO, mftByte, out.size());
    std::size_t done = 0;
    for (const MftSegment& piece : pieces) {
        const auto status = volume.readAt(piece.volumePosition, out.subspan(done, piece.length));
        if (!status) return status;
        done += piece.length;
    }
    return platform::ReadStatus::success();
}

platform::ReadStatus ReadRecordAt(platform::ByteSource& volume, const MftLayout* layout, std::uint64_t position,
                                  std::span<std::uint8_t> record) {
    if (layout) {
        const auto mftByte = layout->MftByteAt(position);
        if (mftByte && !layout->Segments(*mftByte, record.size()).empty())
            return ReadMftBytes(volume, *layout, *mftByte, record);
    }
    return volume.readAt(position, record);
}

}  // namespace tarvik::ntfs
