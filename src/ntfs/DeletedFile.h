// What makes an MFT record the record of a deleted file, and what the list shows of it.
//
//   Record           Offset | Size | Meaning
//                    0x16   | u16  | flags: 0 = neither in use nor a directory
//   $STANDARD_INFO   0x18   | u64  | creation time (FILETIME), read at this offset of the attribute
//                    0x20   | u64  | modification time
//                    0x30   | u64  | access time
//   $FILE_NAME       0x18   | u64  | parent folder's reference (48-bit record, 16-bit sequence)
//                    0x58   | u8   | name length in UTF-16 code units
//                    0x59   | u8   | name space (the DOS-only one is passed over)
//                    0x5A   | 2n   | the name, UTF-16LE
//   $DATA            0x08   | u8   | 1: non-resident
//                    0x10   | u32  | resident: value length = file size
//                    0x30   | u64  | non-resident: data size = file size
//
// A deleted file: a valid record whose flags word is 0 and which holds a standard
// information attribute, a file name outside the DOS-only name space and an unnamed data
// attribute, all in the record itself (a file whose data lives in another record is not one).
// Its named streams are listed after it, each as a row of its own (StreamRows.h).
// Whether its data can still be had is judged as Recoverability.h says.
#pragma once

#include "ntfs/ClusterBitmap.h"
#include "ntfs/DataStreams.h"
#include "ntfs/RecordAttributes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::ntfs {

struct FoundFile {
    std::uint64_t position = 0;  // byte position of the record on the volume
    std::uint64_t record = 0;    // record number
    std::uint64_t size = 0;
    std::string name;            // UTF-8
    std::string type;            // extension, dot included, or ""
    std::uint64_t created = 0;   // raw FILETIMEs
    std::uint64_t modified = 0;
    std::uint64_t accessed = 0;
    std::uint64_t parent = 0;    // the parent folder's file reference, as stored
    bool recoverable = true;
    std::string reason;          // why not, when not recoverable
    // Set on the row of a named stream: its name is "file:stream", its size the stream's.
    std::optional<StreamRef> stream;
};

// The deleted file that a record (fixups already applied) describes, or nullopt. The bitmap,
// when given, tells whether the file's clusters were taken since.
// `nameElsewhere` is the file name attribute found through the record's attribute list, for
// a record that holds none of its names itself.
std::optional<FoundFile> DecodeDeletedFile(std::span<const std::uint8_t> record, std::uint64_t recordNumber,
                                           std::uint64_t position, const ClusterBitmap* bitmap = nullptr,
                                           std::span<const std::uint8_t> nameElsewhere = {});
// The same with the record's attributes already found (the scan finds them once per record).
std::optional<FoundFile> DecodeDeletedFile(std::span<const std::uint8_t> record, const RecordAttributes& attributes,
                                           std::uint64_t recordNumber, std::uint64_t position,
                                           const ClusterBitmap* bitmap = nullptr,
                                           std::span<const std::uint8_t> nameElsewhere = {});

// The text from the name's last "." to its end, or "" when there is no dot after the last
// "\", "/" or ":".
std::string ExtensionOf(std::string_view name);

// The list's first column: "0x" and the position in upper-case hexadecimal, at least 2 digits.
std::string PositionCaption(std::uint64_t position);

// The position in a caption of that form ("0x" and 1 to 16 hexadecimal digits, either case).
std::optional<std::uint64_t> ParsePositionCaption(std::string_view caption);

}  // namespace tarvik::ntfs
