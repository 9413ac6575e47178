// The emulated Windows 9x service layer: the VWIN32 device (DOS and BIOS service requests)
// and the two add-on drivers INT13EXT.VXD (BIOS disk extensions) and INT2F.VXD (CD-ROM),
// backed by images. It speaks the request codes, the 28-byte register block and the packet
// layouts of those services byte for byte, so the 9x disk paths run and are tested on Linux.
//
// Buffers travel inside packets as 32-bit addresses. The machine keeps a small address space
// for them: the caller maps its buffer (MappedBuffer) and puts the address it gets into the
// packet; a request naming an address that is not mapped, or too short, fails.
#pragma once

#include "platform/ByteSource.h"
#include "platform/DriveMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvik::platform::win9x {

// Device control codes.
inline constexpr std::uint32_t kVwin32DosIoctl = 1;     // INT 21h 44xxh
inline constexpr std::uint32_t kVwin32DosInt25 = 2;     // INT 25h absolute disk read
inline constexpr std::uint32_t kVwin32DosInt13 = 4;     // BIOS INT 13h
inline constexpr std::uint32_t kVwin32DosDriveInfo = 6; // INT 21h 73xxh
inline constexpr std::uint32_t kInt13ExtRead = 2;
inline constexpr std::uint32_t kInt13ExtGetParams = 4;
inline constexpr std::uint32_t kInt2fIsCdRom = 1;
inline constexpr std::uint32_t kInt2fRead = 2;

// Error codes that the machine leaves for GetLastError.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorCrc = 23;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorNotSupported = 50;

// The register block of the VWIN32 requests:
//   Offset | Size | Register
//   0      | 4    | EBX
//   4      | 4    | EDX
//   8      | 4    | ECX
//   12     | 4    | EAX
//   16     | 4    | EDI
//   20     | 4    | ESI
//   24     | 4    | Flags (bit 0 = carry)
struct DiocRegisters {
    std::uint32_t ebx = 0, edx = 0, ecx = 0, eax = 0, edi = 0, esi = 0, flags = 0;
    static constexpr std::size_t kSize = 28;
    std::vector<std::uint8_t> bytes() const;
    static DiocRegisters fromBytes(std::span<const std::uint8_t> bytes);  // zeros where short
    bool carry() const { return (flags & 1) != 0; }
};

using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

// A BIOS drive: 0x00, 0x01 floppies, 0x02..0x7F other removable drives, 0x80.. hard disks.
struct BiosDrive {
    std::shared_ptr<ByteSource> source;  // 512-byte sectors
    std::uint32_t cylinders = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectorsPerTrack = 0;
    bool removable = false;
};

// A DOS drive letter with its device parameters (INT 21h 440Dh, 0860h).
struct DosDrive {
    std::shared_ptr<ByteSource> source;
    bool cdrom = false;               // answered by INT2F.VXD; sectors of 2,048 bytes
    std::uint8_t deviceType = 5;      // 5 = fixed disk, 7 = 1.44 MB floppy
    std::uint16_t attributes = 1;     // bit 0 = not removable
    std::uint16_t cylinders = 0, heads = 0, sectorsPerTrack = 0, bytesPerSector = 512;
    DriveType type = DriveType::Fixed;
    std::string fileSystem;           // "FAT16", "CDFS"...
    std::string label;
};

struct Win9xVersion {
    std::uint32_t platformId = 1;     // 1 = Windows 9x
    std::uint32_t major = 4, minor = 10;
    std::string servicePack;          // "szCSDVersion", for example " B "
};

// One request as the service received it, for tests that check packet bytes.
struct ServiceCall {
    std::string device;               // "VWIN32", "INT13EXT", "INT2F"
    std::uint32_t code = 0;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> packet;  // the packet that a register or request pointed to
};

class Win9xMachine {
public:
    Win9xMachine() = default;
    Win9xMachine(const Win9xMachine&) = delete;
    Win9xMachine& operator=(const Win9xMachine&) = delete;

    // The disks and volumes of a drive map, as a 9x system would see them.
    static std::unique_ptr<Win9xMachine> fromDriveMap(const DriveMap& map);

    // The address space of buffers handed to services.
    std::uint32_t mapBuffer(std::span<std::uint8_t> buffer);
    void unmapBuffer(std::uint32_t address);

    // The handle calls: "\\.\vwin32", "\\.\INT13EXT.VXD", "\\.\INT2F.VXD".
    Handle createFile(const std::string& name);
    bool deviceIoControl(Handle handle, std::uint32_t code, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out);
    void closeHandle(Handle handle);
    // Deleting "\\.\INT13EXT" unloads that driver.
    bool deleteFile(const std::string& name);
    std::uint32_t lastError() const { return lastError_; }

    // Configuration.
    Win9xVersion version;
    bool vwin32Present = true, int13ExtInstalled = true, int2fInstalled = true;
    std::map<std::uint8_t, BiosDrive> biosDrives;
    std::map<std::uint8_t, DosDrive> dosDrives;  // 1 = A:

    // Observation.
    std::vector<ServiceCall> calls;
    int openHandleCount() const { return static_cast<int>(handles_.size()); }
    bool int13ExtLoaded() const { return int13ExtLoaded_; }

private:
    std::span<std::uint8_t> resolve(std::uint32_t address, std::size_t size);
    bool vwin32(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    bool int13(DiocRegisters& r);
    bool absoluteRead(std::uint8_t letterIndex, std::uint32_t packetAddress, ServiceCall& call);
    bool ioctlGetParams(DiocRegisters& r, ServiceCall& call);
    bool int13Ext(std::uint32_t code, std::span<const std::uint8_t> in, ServiceCall& call);
    bool int2f(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out, ServiceCall& call);
    bool fail(std::uint32_t error);

    struct Mapping {
        std::span<std::uint8_t> bytes;
    };
    std::map<std::uint32_t, Mapping> mappings_;
    std::uint32_t nextAddress_ = 0x00400000;
    std::map<Handle, std::string> handles_;
    Handle nextHandle_ = 1;
    bool int13ExtLoaded_ = false;
    std::uint32_t lastError_ = 0;
};

// Maps a buffer for the life of the object.
class MappedBuffer {
public:
    MappedBuffer(Win9xMachine& machine, std::span<std::uint8_t> buffer)
        : machine_(machine), address_(machine.mapBuffer(buffer)) {}
    ~MappedBuffer() { machine_.unmapBuffer(address_); }
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;
    std::uint32_t address() const { return address_; }

private:
    Win9xMachine& machine_;
    std::uint32_t address_;
};

}  // namespace tarvik::platform::win9x
