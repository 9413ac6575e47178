// The texts of the Abort, Retry or Ignore boxes of the physical and the CD-ROM read paths.
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"

namespace tarvik {

namespace {
// Numbers in decimal: drive 0x80, LBA 63 and count 1 give "drv:128 LBA:63 blocks:1".
std::string requestText(std::uint8_t drive, std::uint32_t lba, std::uint16_t count) {
    return "drv:" + std::to_string(drive) + " LBA:" + std::to_string(lba) + " blocks:" + std::to_string(count);
}
}  // namespace

std::string NtReadErrorText(std::uint32_t errorCode, std::uint8_t Drive, std::uint32_t Lba, std::uint16_t Count,
                            const std::string& reason) {
    // Lines break with CR LF; the reason line appears only when non-empty, between the request
    // line and the question.
    return "error no." + std::to_string(errorCode) + "\r\n" + requestText(Drive, Lba, Count) +
           (reason.empty() ? "" : "\r\n" + reason) + "\r\n\r\nAbort, Retry or Ignore?";
}

std::string ExtendedReadErrorText(std::uint8_t Drive, std::uint32_t Lba, std::uint16_t Count) {
    return "Error reading sector, \r\n" + requestText(Drive, Lba, Count) + "\r\n\r\n Abort, Retry or Ignore?";
}

std::string CdReadErrorCaption(std::uint32_t errorCode) {
    return "MSCDEX/CDFS CD-ROM read error " + std::to_string(errorCode);
}

// CD-ROM reads reuse the extended-read text, so their logical sector number appears under the LBA
// label.
std::string CdReadErrorText(std::uint8_t Drive, std::uint32_t Sector, std::uint16_t Count) {
    return ExtendedReadErrorText(Drive, Sector, Count);
}

}  // namespace tarvik
