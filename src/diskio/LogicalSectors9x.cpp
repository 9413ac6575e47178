/*
 * Carries out the 9x side of logical sector access and the FAT32 service check. Each request is
 * laid out as a little-endian packet or a register block, the caller's memory is mapped into the
 * emulated machine with MappedBuffer, and the request goes through the VWIN32 or INT2F.VXD handle
 * kept in disks.Logical, which OpenLogicalServices fills and CloseLogicalServices releases.
 * Hard-disk and floppy reads move the whole request in one call, while CD-ROM reads move one
 * 2,048-byte sector at a time through a local block and can ask the user on failure. Drive types
 * and volume information come from the machine's DOS drive table.
 */
#include "diskio/LogicalSectors9x.h"

#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "diskio/Win9xDiskCalls.h"
#include "ports/EngineContext.h"
#include "util/ByteView.h"

#include <algorithm>

namespace tarvik {

bool HasFat32Api(EngineContext& Engine) {
    const auto& v = DisksOf(Engine).Machine().version;
    std::string servicePack = v.servicePack;
    // An empty or all-space text leaves find_first_not_of at npos, so this erase clears it; on an
    // empty text find_last_not_of gives npos and npos + 1 wraps to 0, so the next erase does
    // nothing harmful.
    servicePack.erase(0, servicePack.find_first_not_of(' '));
    servicePack.erase(servicePack.find_last_not_of(' ') + 1);
    if (v.platformId != 1) return false;
    return (v.major >= 4 && v.minor > 0) || (v.major == 4 && v.minor == 0 && servicePack == "B");
}

}  // namespace tarvik

namespace tarvik::win9xio {

using platform::win9x::kInvalidHandle;
using platform::win9x::MappedBuffer;

namespace {
// A VWIN32 request with the register block as input and output; success needs a clear carry.
bool vwin32Call(DiskServices& disks, std::uint32_t code, DiocRegisters& r) {
    // The same byte block is input and output. A failed request returns false and leaves r as it
    // was; otherwise r takes the returned registers even when the carry is set, so callers can
    // read the service's error registers.
    auto bytes = r.bytes();
    if (!disks.Machine().deviceIoControl(disks.Logical.vwin32, code, bytes, bytes)) return false;
    r = DiocRegisters::fromBytes(bytes);
    return !r.carry();
}
}  // namespace

// Sector at 0 (4 bytes), count at 4 (2 bytes), buffer address at 6 (4 bytes); sector 0x12345678
// gives bytes 78 56 34 12.
std::array<std::uint8_t, 10> DiskIoPacket(std::uint32_t sector, std::uint16_t count, std::uint32_t bufferAddress) {
    std::array<std::uint8_t, 10> p{};
    putLE(p, 0, sector, 4);
    putLE(p, 4, count, 2);
    putLE(p, 6, bufferAddress, 4);
    return p;
}

// 0-based drive at 0, sector at 1 (4 bytes), count fixed at 1 in byte 5 because CdReadSectors
// sends one sector per request, buffer address at 6.
std::array<std::uint8_t, 10> CdReadPacket(std::uint8_t driveFromA0, std::uint32_t sector, std::uint32_t bufferAddress) {
    std::array<std::uint8_t, 10> p{};
    p[0] = driveFromA0;
    putLE(p, 1, sector, 4);
    p[5] = 1;
    putLE(p, 6, bufferAddress, 4);
    return p;
}

// Both services are tried even when the first fails, and an invalid handle is still stored, so the
// fields always hold the latest attempt.
void OpenLogicalServices(DiskServices& disks, const EngineContext* warn) {
    auto& machine = disks.Machine();
    Handle& vwin32Handle = disks.Logical.vwin32;
    Handle& int2fHandle = disks.Logical.int2f;
    vwin32Handle = machine.createFile(R"(\\.\vwin32)");
    if (vwin32Handle == kInvalidHandle && warn) warn->WarnUser("Error", "Error loading \"VWIN32.VXD (INT25/26)\"");
    int2fHandle = machine.createFile(R"(\\.\INT2F.VXD)");
    if (int2fHandle == kInvalidHandle && warn) warn->WarnUser("Error", "Error loading \"INT2F.VXD\" (MSCDEX/CDFS)");
}

void CloseLogicalServices(DiskServices& disks) {
    Handle& vwin32Handle = disks.Logical.vwin32;
    Handle& int2fHandle = disks.Logical.int2f;
    // With nothing open there is nothing to close; afterwards both fields are invalid, so a second
    // call returns here.
    if (vwin32Handle == kInvalidHandle && int2fHandle == kInvalidHandle) return;
    auto& machine = disks.Machine();
    if (vwin32Handle != kInvalidHandle) machine.closeHandle(vwin32Handle);
    if (int2fHandle != kInvalidHandle) machine.closeHandle(int2fHandle);
    vwin32Handle = int2fHandle = kInvalidHandle;
}

bool CdIsCdRom(DiskServices& disks, std::uint8_t drive) {
    // INT2F.VXD numbers drives from A: = 0; the answer counts only when the request succeeds and
    // the one output byte is 1.
    const std::uint8_t in[1] = {static_cast<std::uint8_t>(drive - 1)};
    std::uint8_t out[1] = {0};
    return disks.Machine().deviceIoControl(disks.Logical.int2f, platform::win9x::kInt2fIsCdRom, in, out) && out[0] == 1;
}

bool CdReadSectors(DiskServices& disks, std::uint8_t drive, std::uint32_t sector, std::uint16_t count,
                   EngineContext* ask, std::span<std::uint8_t> buffer) {
    // Only the low 8 bits of the count reach the driver's loop.
    const std::uint32_t sectors = count % 256;
    // Checked against the reduced count: count 300 reads 44 sectors and needs 90,112 bytes; count
    // 0 returns true without touching Buffer.
    if (buffer.size() < std::size_t(sectors) * kCdSectorBytes) return false;
    auto& machine = disks.Machine();
    const Handle int2fHandle = disks.Logical.int2f;
    std::array<std::uint8_t, kCdSectorBytes> local{};
    // One mapped 2,048-byte block serves every request, and each sector is copied out of it before
    // the next read.
    const MappedBuffer mapped(machine, local);
    for (std::uint32_t i = 0; i < sectors; ++i) {
        const auto packet = CdReadPacket(static_cast<std::uint8_t>(drive - 1), sector + i, mapped.address());
        bool good = machine.deviceIoControl(int2fHandle, platform::win9x::kInt2fRead, packet, {});
        while (!good && ask) {
            // The box names the whole request's first sector and count, not sector + i. Retry
            // re-sends the same packet; Ignore counts the sector as read and copies whatever the
            // local block holds; Abort ends the read with false.
            const ReadErrorAnswer answer =
                ask->AskReadError(CdReadErrorCaption(machine.lastError()), CdReadErrorText(drive, sector, count));
            if (answer == ReadErrorAnswer::Retry) {
                good = machine.deviceIoControl(int2fHandle, platform::win9x::kInt2fRead, packet, {});
            } else {
                good = answer == ReadErrorAnswer::Ignore;
                break;
            }
        }
        // Without Ask the first failure ends the read; sectors already copied stay in the buffer.
        if (!good) return false;
        std::copy(local.begin(), local.end(), buffer.begin() + std::ptrdiff_t(i) * kCdSectorBytes);
    }
    return true;
}

bool Int25Read(DiskServices& disks, std::uint8_t drive, std::uint32_t sector, std::uint16_t count,
               std::span<std::uint8_t> buffer) {
    auto& machine = disks.Machine();
    // The caller's buffer is mapped directly, so the service writes into it with no copy, the
    // whole request in one call.
    const MappedBuffer data(machine, buffer);
    auto packet = DiskIoPacket(sector, count, data.address());
    const MappedBuffer packetAddress(machine, packet);
    DiocRegisters r;
    r.eax = drive - 1u;  // 0 = A:
    r.ebx = packetAddress.address();
    // CX 0xFFFF selects the packet form of INT 25h, in which EBX points at the DISKIO packet.
    r.ecx = 0xFFFF;
    return vwin32Call(disks, platform::win9x::kVwin32DosInt25, r);
}

bool Ext7305Read(DiskServices& disks, std::uint8_t drive, std::uint32_t sector, std::uint16_t count,
                 std::span<std::uint8_t> buffer) {
    auto& machine = disks.Machine();
    const MappedBuffer data(machine, buffer);
    auto packet = DiskIoPacket(sector, count, data.address());
    const MappedBuffer packetAddress(machine, packet);
    DiocRegisters r;
    r.eax = 0x7305;
    r.ebx = packetAddress.address();
    r.ecx = 0xFFFFFFFFu;
    // Unlike Int25Read, this call takes the drive 1-based, so C: is 3 here and 2 there.
    r.edx = drive;  // 1 = A:
    r.esi = 0;      // read
    return vwin32Call(disks, platform::win9x::kVwin32DosDriveInfo, r);
}

bool IoctlGetParams(DiskServices& disks, std::uint8_t drive, TDriveGeometry& geometry) {
    auto& machine = disks.Machine();
    std::array<std::uint8_t, 64> block{};  // byte 0, special functions, stays 0
    const MappedBuffer mapped(machine, block);
    DiocRegisters r;
    r.eax = 0x440D;
    r.ebx = drive;  // 1 = A:
    r.ecx = 0x0860;
    r.edx = mapped.address();
    // The carry is preset, so a call that returns without clearing it reads as failure in
    // vwin32Call.
    r.flags = 1;
    if (!vwin32Call(disks, platform::win9x::kVwin32DosIoctl, r)) return false;
    // Returned block: device type at 1, attributes at 2 (bit 0 set for a fixed medium), cylinders
    // at 4, and the BPB from 7, whose bytes per sector, sectors per track and heads sit at 7, 20
    // and 22.
    const ByteView v(block);
    const std::uint8_t deviceType = v.u8or0(1);
    const bool fixedMedium = (v.u16or0(2) & 1) != 0;
    TDriveGeometry g;
    g.Cylinders = v.u16or0(4);
    g.BytesPerSector = v.u16or0(7);
    g.SectorsPerTrack = v.u16or0(20);
    g.Heads = v.u16or0(22);
    // Derived, not read: 80 cylinders, 2 heads and 18 sectors per track give 2,880.
    g.TotalSectors = g.Cylinders * g.Heads * g.SectorsPerTrack;
    g.Removable = fixedMedium ? 0 : 1;
    // Types up to 4, 7 and 8 count as floppies, 5 as fixed, 6 and 9 as removable unless the
    // attributes call the medium fixed.
    if (deviceType <= 4 || deviceType == 7 || deviceType == 8)
        g.GeometryKind = gkFloppy;
    else if (deviceType == 5)
        g.GeometryKind = gkFixed;
    else if (deviceType == 6 || deviceType == 9)
        g.GeometryKind = fixedMedium ? gkUnknown : gkRemovable;
    else
        g.GeometryKind = gkUnknown;
    geometry = g;
    return true;
}

platform::DriveType DosDriveType(DiskServices& disks, std::uint8_t drive) {
    const auto& drives = disks.Machine().dosDrives;
    const auto it = drives.find(drive);
    return it == drives.end() ? platform::DriveType::Unknown : it->second.type;
}

std::optional<platform::VolumeInformation> DosVolumeInformation(DiskServices& disks, std::uint8_t drive) {
    const auto& drives = disks.Machine().dosDrives;
    const auto it = drives.find(drive);
    // A drive without a file-system name gives no information even when it has a label.
    if (it == drives.end() || it->second.fileSystem.empty()) return std::nullopt;
    return platform::VolumeInformation{it->second.label, it->second.fileSystem};
}

}  // namespace tarvik::win9xio
