/*
 * Decides whether an MFT record describes a deleted file and fills the list row for it. The first
 * overload rejects records with a non-zero flags word and then finds the attributes. The second
 * requires standard information, a file name (its own or one passed in) and unnamed data, and
 * reads times, parent, name, size and recoverability from them. The remaining helpers derive and
 * parse the list's text columns.
 */
#include "ntfs/DeletedFile.h"

#include "ntfs/Attributes.h"
#include "ntfs/DataStreams.h"
#include "ntfs/Recoverability.h"
#include "util/ByteView.h"
#include "util/Hex.h"
#include "util/Utf.h"

namespace tarvik::ntfs {

namespace {
constexpr std::size_t kCreated = 0x18, kModified = 0x20, kAccessed = 0x30;
constexpr std::size_t kParent = 0x18;
constexpr std::size_t kNameLength = 0x58, kName = 0x5A;
}  // namespace

std::optional<FoundFile> DecodeDeletedFile(std::span<const std::uint8_t> record, std::uint64_t recordNumber,
                                           std::uint64_t position, const ClusterBitmap* bitmap,
                                           std::span<const std::uint8_t> nameElsewhere) {
    // Checking flags first spares the attribute walk for records still in use or that are
    // directories.
    if (ByteView(record).u16or0(kRecordFlags) != 0) return std::nullopt;
    return DecodeDeletedFile(record, AttributesOf(record), recordNumber, position, bitmap, nameElsewhere);
}

std::optional<FoundFile> DecodeDeletedFile(std::span<const std::uint8_t> record, const RecordAttributes& attributes,
                                           std::uint64_t recordNumber, std::uint64_t position,
                                           const ClusterBitmap* bitmap, std::span<const std::uint8_t> nameElsewhere) {
    const ByteView view(record);
    // Repeated because callers with attributes found once may call this overload directly.
    if (view.u16or0(kRecordFlags) != 0) return std::nullopt;
    const auto info = attributes.standardInformation;
    if (info.empty()) return std::nullopt;
    auto fileName = attributes.fileName;
    // A record whose names all lie in extension records gets its name from the caller.
    if (fileName.empty()) fileName = nameElsewhere;
    if (fileName.empty()) return std::nullopt;
    const auto data = attributes.unnamedData;
    if (data.empty()) return std::nullopt;

    FoundFile found;
    found.position = position;
    found.record = recordNumber;
    const ByteView si(info), fn(fileName), d(data);
    found.created = si.u64or0(kCreated);
    found.modified = si.u64or0(kModified);
    found.accessed = si.u64or0(kAccessed);
    found.parent = fn.u64or0(kParent);
    // The name length counts UTF-16 code units, so the byte count is twice it.
    found.name = utf16leBytesToUtf8(fn.sub(kName, 2 * std::size_t{fn.u8or0(kNameLength)}).bytes());
    found.type = ExtensionOf(found.name);
    // Non-resident data reports its data size and resident data its value length, so a sparse or
    // partly written file still shows its logical size.
    found.size = d.u8or0(attr::kNonResident) == attr::kIsNonResident ? d.u64or0(attr::kDataSize) : d.u32or0(attr::kValueLength);
    // Only a failed assessment changes the defaults, which are recoverable with no reason.
    if (const auto why = AssessData(d, bitmap); why != Unrecoverable::None) {
        found.recoverable = false;
        found.reason = ReasonText(why);
    }
    return found;
}

// Examples: "photo.tar.gz" gives ".gz", ".bashrc" gives ".bashrc" (a dot at index 0 still counts),
// and "a.b/c" gives "".
std::string ExtensionOf(std::string_view name) {
    // From the end back to the last dot; a name from a damaged record may hold "/"
    // ("../../x"): a "\\", ":" or "/" after the last dot leaves no extension either.
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '.') return std::string(name.substr(i));
        if (c == '\\' || c == ':' || c == '/') return {};
    }
    return {};
}

std::string PositionCaption(std::uint64_t position) { return "0x" + HexText(position, 2); }

std::optional<std::uint64_t> ParsePositionCaption(std::string_view caption) {
    // Three to eighteen characters means "0x" and 1 to 16 digits, so the shifts below never push
    // out a set bit.
    if (caption.size() < 3 || caption.size() > 18 || caption[0] != '0' || (caption[1] != 'x' && caption[1] != 'X'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : caption.substr(2)) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // Example: "0x1A" gives 1 × 16 + 10 = 26.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace tarvik::ntfs
