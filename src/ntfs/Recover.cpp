#include "ntfs/Recover.h"

#include "ntfs/Attributes.h"
#include "ntfs/DataRuns.h"
#include "ntfs/Fixups.h"
#include "platform/OutputFile.h"
#include "util/ByteView.h"
#include "util/Hex.h"

#include <algorithm>
#include <vector>

namespace tarvik::ntfs {

namespace {

constexpr std::size_t kNonResident = 0x08, kValueLength = 0x10, kValueOffset = 0x14, kDataSize = 0x30;

RecoverOutcome failed(RecoverStatus status, std::string reason) { return {status, std::move(reason)}; }

std::string hexOffset(std::uint64_t offset) { return "0x" + HexText(offset); }

// Copies the clusters of the runs into the output, then zeros up to the data size.
RecoverOutcome copyRuns(platform::ByteSource& volume, const DataRunList& runs, std::uint64_t dataSize,
                        std::uint32_t clusterBytes, platform::OutputFile& out) {
    std::vector<std::uint8_t> buffer;
    std::string error;
    std::uint64_t left = dataSize;
    for (const DataRun& run : runs.runs) {
        if (left == 0) break;
        const std::uint64_t take = run.clusters >= left / clusterBytes + 1 ? left : run.clusters * clusterBytes;
        if (run.sparse) {
            if (!out.writeZeros(take, &error)) return failed(RecoverStatus::OutputError, error);
        } else {
            if (run.lcn > (UINT64_MAX - take) / clusterBytes)
                return failed(RecoverStatus::CorruptRuns, "data run at cluster " + std::to_string(run.lcn) +
                                                              " lies past the end of any volume");
            const std::uint64_t start = run.lcn * clusterBytes;
            for (std::uint64_t done = 0; done < take;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBytes, take - done));
                buffer.resize(n);
                const auto status = volume.readAt(start + done, buffer);
                if (!status)
                    return failed(RecoverStatus::ReadError, "read error at offset " + hexOffset(start + done) +
                                                                ": " + status.describe());
                if (!out.write(buffer, &error)) return failed(RecoverStatus::OutputError, error);
                done += n;
            }
        }
        left -= take;
    }
    if (!out.writeZeros(left, &error)) return failed(RecoverStatus::OutputError, error);
    return {};
}

}  // namespace

RecoverOutcome RecoverRecord(platform::ByteSource& volume, std::uint64_t position, const TNtfsGeometry& geometry,
                             const std::string& outputPath, const MftLayout* layout) {
    if (geometry.RecordSize == 0 || geometry.BytesPerCluster == 0)
        return failed(RecoverStatus::NotARecord, "no volume geometry (scan the volume first)");
    std::vector<std::uint8_t> record(geometry.RecordSize);
    const auto read = ReadRecordAt(volume, layout, position, record);
    if (!read) return failed(RecoverStatus::ReadError, "read error at offset " + hexOffset(position) + ": " + read.describe());
    if (!ApplyFixups(record, geometry))
        return failed(RecoverStatus::NotARecord, "no valid MFT record at " + hexOffset(position));
    if (ByteView(record).u16or0(kRecordFlags) != 0)
        return failed(RecoverStatus::NotDeleted, "the record is no longer a deleted file (reused since the scan)");
    const auto attribute = FindAttribute(record, atData, false);
    const ByteView data(attribute);
    if (data.size() == 0) return failed(RecoverStatus::NoData, "the record has no data attribute");

    const bool resident = data.u8or0(kNonResident) != 1;
    DataRunList runs;
    if (!resident) {
        runs = DecodeDataRuns(data);
        if (!runs.ok) return failed(RecoverStatus::CorruptRuns, "the data runs are corrupt");
    }

    std::string error;
    auto out = platform::OutputFile::create(outputPath, &error);
    if (!out) return failed(RecoverStatus::OutputError, error);
    RecoverOutcome outcome;
    if (resident) {
        const ByteView value = data.sub(data.u16or0(kValueOffset), data.u32or0(kValueLength));
        if (!out->write(value.bytes(), &error)) outcome = failed(RecoverStatus::OutputError, error);
    } else {
        outcome = copyRuns(volume, runs, data.u64or0(kDataSize), geometry.BytesPerCluster, *out);
    }
    if (outcome.ok() && !out->close(&error)) outcome = failed(RecoverStatus::OutputError, error);
    if (!outcome.ok()) out->discard();
    return outcome;
}

}  // namespace tarvik::ntfs
