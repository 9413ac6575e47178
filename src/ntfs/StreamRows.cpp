/*
 * Turns each named data attribute of a deleted file's record into a list row of its own, copying
 * the file's row and replacing name, type, size, verdict and stream reference. Saved names come
 * from StreamFileNames, called once for all streams, so they stay distinct from each other and
 * from the file's own saved name.
 */
#include "ntfs/StreamRows.h"

#include "ntfs/AttributeHeader.h"
#include "ntfs/DataStreams.h"
#include "ntfs/Recoverability.h"
#include "ntfs/StreamFileNames.h"
#include "util/ByteView.h"

namespace tarvik::ntfs {

std::vector<FoundFile> NamedStreamRows(std::span<const std::uint8_t> record, const FoundFile& file,
                                       const ClusterBitmap* bitmap) {
    const auto streams = NamedDataStreams(record);
    if (streams.empty()) return {};
    std::vector<StreamNameIn> names;
    for (const auto& s : streams) names.push_back({s.attributeId, s.name});
    // saveNames runs parallel to streams, one name per stream in the same order, so index i pairs
    // each stream with its saved name.
    const auto saveNames = StreamFileNames(file.name, names);

    std::vector<FoundFile> rows;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const ByteView d(streams[i].attribute);
        FoundFile row = file;
        // The row shows the name as it is on disk, with ":", while the name it is saved under is
        // the made-safe saveNames[i].
        row.name = file.name + ":" + streams[i].name;
        row.type = ExtensionOf(row.name);
        // A non-resident stream's size is the 64-bit data size in its header; a resident one's is
        // the 32-bit length of its value.
        row.size = d.u8or0(attr::kNonResident) == attr::kIsNonResident ? d.u64or0(attr::kDataSize) : d.u32or0(attr::kValueLength);
        const auto why = AssessData(d, bitmap);
        row.recoverable = why == Unrecoverable::None;
        row.reason = std::string(ReasonText(why));
        row.stream = StreamRef{streams[i].attributeId, streams[i].name, saveNames[i]};
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tarvik::ntfs
