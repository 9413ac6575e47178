/*
 * Judges from a data attribute and the cluster bitmap whether a deleted file's data can still be
 * read, and names each verdict. AssessData rules on encryption, residency and the compression unit
 * from the attribute's header, then passes a non-resident attribute's decoded runs to AssessRuns.
 */
#include "ntfs/Recoverability.h"

namespace tarvik::ntfs {

namespace {
constexpr std::uint32_t kLargestUnitShift = 8;
constexpr std::uint64_t kLargestUnitBytes = 4u << 20;
}  // namespace

bool IsCompressionUnitNtfsWrites(std::uint32_t UnitShift, std::uint32_t ClusterBytes) {
    // The shift is tested first, so the product never shifts by more than 8. For example, shift 4
    // with 4096-byte clusters is 64 KiB and is accepted, while shift 8 with 65536-byte clusters is
    // 16 MiB and is refused.
    return UnitShift <= kLargestUnitShift && (std::uint64_t{1} << UnitShift) * ClusterBytes <= kLargestUnitBytes;
}

std::string_view ReasonText(Unrecoverable why) {
    switch (why) {
        case Unrecoverable::None: return "";
        case Unrecoverable::Encrypted: return "encrypted";
        case Unrecoverable::DamagedRuns: return "damaged data runs";
        case Unrecoverable::ClustersReused: return "data clusters reused by a live file";
        case Unrecoverable::ExtensionReused: return "extension record reused";
        case Unrecoverable::CompressionUnit: return "a compression unit NTFS does not write";
    }
    return "";
}

Unrecoverable AssessRuns(const DataRunList& runs, const ClusterBitmap* bitmap) {
    if (!runs.ok) return Unrecoverable::DamagedRuns;
    if (!bitmap) return Unrecoverable::None;
    bool reused = false;
    for (const DataRun& run : runs.runs) {
        if (run.sparse) continue;
        // Subtracting keeps lcn + clusters from wrapping: with 1000 clusters, lcn 990 and 20
        // clusters gives 20 > 10, so the runs are damaged.
        if (run.lcn >= bitmap->Clusters() || run.clusters > bitmap->Clusters() - run.lcn)
            return Unrecoverable::DamagedRuns;
        // Once a reused run is found, AnyInUse is no longer called, but later runs still get the
        // bounds check, so damage outranks reuse.
        reused = reused || bitmap->AnyInUse(run.lcn, run.clusters);
    }
    return reused ? Unrecoverable::ClustersReused : Unrecoverable::None;
}

Unrecoverable AssessData(const ByteView& dataAttribute, const ClusterBitmap* bitmap) {
    if (dataAttribute.u16or0(attr::kFlags) & attr::kEncrypted) return Unrecoverable::Encrypted;
    if (dataAttribute.u8or0(attr::kNonResident) != attr::kIsNonResident) return Unrecoverable::None;
    // The cluster size is not known here: the unit's own bound (2^8 clusters) is judged, the
    // recovery judges its bytes too.
    if ((dataAttribute.u16or0(attr::kFlags) & attr::kCompressed) != 0 &&
        !IsCompressionUnitNtfsWrites(dataAttribute.u16or0(attr::kCompressionUnit), 1))
        return Unrecoverable::CompressionUnit;
    return AssessRuns(DecodeDataRuns(dataAttribute), bitmap);
}

}  // namespace tarvik::ntfs
