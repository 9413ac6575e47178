// The 9x paths of physical sector access: BIOS INT 13h through VWIN32 (drive parameters of
// drives below 0x80, disk reset) and the INT13EXT.VXD driver (reads of every drive, drive
// parameters of 0x80 and above).
#include "diskio/PhysicalSectors.h"
#include "diskio/Win9xDiskCalls.h"
#include "ports/EngineContext.h"
#include "util/ByteView.h"

#include <algorithm>

namespace tarvik::win9xio {

using platform::win9x::MappedBuffer;

// The drive-parameter buffer of INT 13h function 48h:
//   Offset | Size | Meaning
//   0      | 2    | buffer size (30, preset by the caller)
//   2      | 2    | information flags (bit 2 = removable)
//   4      | 4    | cylinders
//   8      | 4    | heads
//   12     | 4    | sectors per track
//   16     | 8    | total sectors (the low 32 bits are used)
//   24     | 2    | bytes per sector
constexpr std::size_t kExtParamsBytes = 30;

std::array<std::uint8_t, 11> Ext13Packet(std::uint8_t drive, std::uint32_t lba, std::uint8_t count,
                                         std::uint32_t bufferAddress) {
    std::array<std::uint8_t, 11> packet{};
    packet[0] = drive;
    putLE(packet, 1, lba, 4);
    packet[5] = count;
    putLE(packet, 6, bufferAddress, 4);
    return packet;
}

bool Int13Call(Win9xMachine& machine, DiocRegisters& registers) {
    registers.flags = 1;
    const Handle vwin32 = machine.createFile(R"(\\.\vwin32)");
    if (vwin32 == platform::win9x::kInvalidHandle) return false;
    auto bytes = registers.bytes();
    const bool ok = machine.deviceIoControl(vwin32, platform::win9x::kVwin32DosInt13, bytes, bytes);
    machine.closeHandle(vwin32);
    if (ok) registers = DiocRegisters::fromBytes(bytes);
    return ok;
}

bool Int13ResetDisk(Win9xMachine& machine, std::uint8_t drive) {
    DiocRegisters r;
    r.edx = drive;  // AH = 00h
    return Int13Call(machine, r) && !r.carry();
}

bool Int13GetParams(Win9xMachine& machine, std::uint8_t drive, TDriveGeometry& geometry) {
    DiocRegisters r;
    r.eax = 0x0800;  // AH = 08h
    r.edx = drive;
    if (!Int13Call(machine, r) || r.carry()) return false;
    const std::uint32_t cl = r.ecx & 0xFF, ch = (r.ecx >> 8) & 0xFF, dh = (r.edx >> 8) & 0xFF;
    const std::uint32_t sectorsPerTrack = cl & 0x3F;
    if (sectorsPerTrack == 0) return false;  // no drive
    TDriveGeometry g;
    g.SectorsPerTrack = sectorsPerTrack;
    g.Cylinders = (ch + ((cl & 0xC0) << 2)) + 1;
    g.Heads = dh + 1;
    g.GeometryKind = drive <= 1 ? gkFloppy : gkRemovable;
    g.Removable = 1;
    g.BytesPerSector = 512;
    g.TotalSectors = g.Cylinders * g.Heads * g.SectorsPerTrack;
    geometry = g;
    return true;
}

bool Ext13ReadSectors(Win9xMachine& machine, Handle driver, std::uint8_t drive, std::uint32_t lba, std::uint16_t count,
                      EngineContext* ask, std::span<std::uint8_t> buffer) {
    std::array<std::uint8_t, kPhysicalSectorBytes> sector{};
    const MappedBuffer mapped(machine, sector);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The sector number wraps at 2^32 like the driver's 32-bit field.
        const auto packet = Ext13Packet(drive, lba + i, 1, mapped.address());
        bool good = machine.deviceIoControl(driver, platform::win9x::kInt13ExtRead, packet, {});
        while (!good && ask) {
            const ReadErrorAnswer answer =
                ask->AskReadError(kExtendedReadErrorCaption, ExtendedReadErrorText(drive, lba, count));
            if (answer == ReadErrorAnswer::Retry) {
                Int13ResetDisk(machine, drive);
                good = machine.deviceIoControl(driver, platform::win9x::kInt13ExtRead, packet, {});
            } else {
                good = answer == ReadErrorAnswer::Ignore;
                break;
            }
        }
        if (!good) return false;
        std::copy(sector.begin(), sector.end(), buffer.begin() + std::ptrdiff_t(i) * kPhysicalSectorBytes);
    }
    return true;
}

bool Ext13GetParams(Win9xMachine& machine, Handle driver, std::uint8_t drive, TDriveGeometry& geometry) {
    std::array<std::uint8_t, kExtParamsBytes> params{};
    putLE(params, 0, kExtParamsBytes, 2);
    const MappedBuffer mapped(machine, params);
    const auto packet = Ext13Packet(drive, 0, 0, mapped.address());
    if (!machine.deviceIoControl(driver, platform::win9x::kInt13ExtGetParams, packet, {})) return false;
    const ByteView v(params);
    TDriveGeometry g;
    const bool removable = (v.u16or0(2) & 0x0004) != 0;
    g.GeometryKind = removable ? gkRemovable : gkFixed;
    g.Removable = removable ? 1 : 0;
    g.Cylinders = v.u32or0(4);
    g.Heads = v.u32or0(8);
    g.SectorsPerTrack = v.u32or0(12);
    g.TotalSectors = static_cast<std::uint32_t>(v.u64or0(16));
    g.BytesPerSector = v.u16or0(24);
    geometry = g;
    return true;
}

}  // namespace tarvik::win9xio
