#include "platform/win9x/Win9xMachine.h"

#include "platform/VolumeProbe.h"
#include "util/ByteView.h"

#include <algorithm>
#include <cctype>

namespace tarvik::platform::win9x {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

constexpr std::uint32_t kCarry = 1;

}  // namespace

std::vector<std::uint8_t> DiocRegisters::bytes() const {
    std::vector<std::uint8_t> out(kSize);
    const std::uint32_t regs[] = {ebx, edx, ecx, eax, edi, esi, flags};
    for (std::size_t i = 0; i < 7; ++i) putLE(out, i * 4, regs[i], 4);
    return out;
}

DiocRegisters DiocRegisters::fromBytes(std::span<const std::uint8_t> bytes) {
    const ByteView v(bytes);
    DiocRegisters r;
    r.ebx = v.u32or0(0);
    r.edx = v.u32or0(4);
    r.ecx = v.u32or0(8);
    r.eax = v.u32or0(12);
    r.edi = v.u32or0(16);
    r.esi = v.u32or0(20);
    r.flags = v.u32or0(24);
    return r;
}

std::uint32_t Win9xMachine::mapBuffer(std::span<std::uint8_t> buffer) {
    const std::uint32_t address = nextAddress_;
    // Keep a gap between buffers so that an address past one never lands in the next.
    nextAddress_ += static_cast<std::uint32_t>((buffer.size() + 0x1FFF) & ~std::size_t(0xFFF));
    mappings_[address] = {buffer};
    return address;
}

void Win9xMachine::unmapBuffer(std::uint32_t address) { mappings_.erase(address); }

std::span<std::uint8_t> Win9xMachine::resolve(std::uint32_t address, std::size_t size) {
    auto it = mappings_.upper_bound(address);
    if (it == mappings_.begin()) return {};
    --it;
    const std::size_t offset = address - it->first;
    if (offset > it->second.bytes.size() || it->second.bytes.size() - offset < size) return {};
    return it->second.bytes.subspan(offset, size);
}

bool Win9xMachine::fail(std::uint32_t error) {
    lastError_ = error;
    return false;
}

Handle Win9xMachine::createFile(const std::string& name) {
    const std::string n = upper(name);
    std::string device;
    if (n == R"(\\.\VWIN32)" && vwin32Present) device = "VWIN32";
    if (n == R"(\\.\INT13EXT.VXD)" && int13ExtInstalled) {
        device = "INT13EXT";
        int13ExtLoaded_ = true;
    }
    if (n == R"(\\.\INT2F.VXD)" && int2fInstalled) device = "INT2F";
    if (device.empty()) {
        lastError_ = kErrorFileNotFound;
        return kInvalidHandle;
    }
    const Handle h = nextHandle_++;
    handles_[h] = device;
    return h;
}

void Win9xMachine::closeHandle(Handle handle) { handles_.erase(handle); }

bool Win9xMachine::deleteFile(const std::string& name) {
    if (upper(name) == R"(\\.\INT13EXT)" && int13ExtLoaded_) {
        int13ExtLoaded_ = false;
        return true;
    }
    return fail(kErrorFileNotFound);
}

bool Win9xMachine::deviceIoControl(Handle handle, std::uint32_t code, std::span<const std::uint8_t> in,
                                   std::span<std::uint8_t> out) {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return fail(kErrorInvalidHandle);
    const std::string device = it->second;
    if (device == "VWIN32") return vwin32(code, in, out);
    ServiceCall call{device, code, {in.begin(), in.end()}, {}};
    bool ok = false;
    if (device == "INT13EXT")
        ok = int13ExtLoaded_ && int13Ext(code, in, call);
    else if (device == "INT2F")
        ok = int2f(code, in, out, call);
    calls.push_back(std::move(call));
    return ok;
}

// VWIN32: the register block is input and output; success also needs a clear carry, which
// the caller checks.
bool Win9xMachine::vwin32(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    if (in.size() < DiocRegisters::kSize || out.size() < DiocRegisters::kSize) return fail(kErrorInvalidParameter);
    DiocRegisters r = DiocRegisters::fromBytes(in);
    ServiceCall call{"VWIN32", code, {in.begin(), in.end()}, {}};
    bool handled = true;
    switch (code) {
    case kVwin32DosInt13:
        r.flags = int13(r) ? r.flags & ~kCarry : r.flags | kCarry;
        break;
    case kVwin32DosInt25:
        r.flags = absoluteRead(static_cast<std::uint8_t>((r.eax & 0xFF) + 1), r.ebx, call) ? r.flags & ~kCarry
                                                                                             : r.flags | kCarry;
        break;
    case kVwin32DosDriveInfo:
        // INT 21h 7305h with ESI 0 (read): DL = drive, 1 = A:.
        r.flags = (r.eax & 0xFFFF) == 0x7305 && r.esi == 0 && r.ecx == 0xFFFFFFFFu &&
                          absoluteRead(static_cast<std::uint8_t>(r.edx & 0xFF), r.ebx, call)
                      ? r.flags & ~kCarry
                      : r.flags | kCarry;
        break;
    case kVwin32DosIoctl:
        r.flags = ioctlGetParams(r, call) ? r.flags & ~kCarry : r.flags | kCarry;
        break;
    default:
        handled = false;
    }
    calls.push_back(std::move(call));
    if (!handled) return fail(kErrorNotSupported);
    const auto bytes = r.bytes();
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

// INT 13h: AH 00h resets a drive, AH 08h gets its parameters (CL bits 0-5 sectors per track,
// CL bits 6-7 and CH the last cylinder, DH the last head).
bool Win9xMachine::int13(DiocRegisters& r) {
    const std::uint8_t ah = static_cast<std::uint8_t>(r.eax >> 8);
    const std::uint8_t dl = static_cast<std::uint8_t>(r.edx);
    const auto it = biosDrives.find(dl);
    if (it == biosDrives.end()) return false;
    const BiosDrive& d = it->second;
    if (ah == 0x00) return true;
    if (ah != 0x08) return false;
    const std::uint32_t lastCylinder = d.cylinders ? std::min<std::uint32_t>(d.cylinders - 1, 1023) : 0;
    const std::uint32_t cl = (d.sectorsPerTrack & 0x3F) | ((lastCylinder >> 2) & 0xC0);
    const std::uint32_t ch = lastCylinder & 0xFF;
    const std::uint32_t dh = d.heads ? std::min<std::uint32_t>(d.heads - 1, 255) : 0;
    r.ecx = (r.ecx & 0xFFFF0000u) | (ch << 8) | cl;
    r.edx = (r.edx & 0xFFFF0000u) | (dh << 8) | static_cast<std::uint32_t>(biosDrives.size() & 0xFF);
    r.eax &= 0xFFFF00FFu;  // AH = 0, success
    return true;
}

// The DISKIO packet of INT 25h and 7305h:
//   Offset | Size | Meaning
//   0      | 4    | start sector
//   4      | 2    | number of sectors
//   6      | 4    | buffer address
bool Win9xMachine::absoluteRead(std::uint8_t letterIndex, std::uint32_t packetAddress, ServiceCall& call) {
    const auto packet = resolve(packetAddress, 10);
    if (packet.empty()) return fail(kErrorInvalidParameter);
    call.packet.assign(packet.begin(), packet.end());
    const ByteView p(packet);
    const auto it = dosDrives.find(letterIndex);
    if (it == dosDrives.end() || !it->second.source || it->second.cdrom) return fail(kErrorInvalidParameter);
    const DosDrive& d = it->second;
    const std::size_t bytes = std::size_t(p.u16or0(4)) * d.bytesPerSector;
    const auto buffer = resolve(p.u32or0(6), bytes);
    if (buffer.size() != bytes) return fail(kErrorInvalidParameter);
    if (!d.source->readAt(std::uint64_t(p.u32or0(0)) * d.bytesPerSector, buffer)) return fail(kErrorCrc);
    return true;
}

// The device-parameter block of INT 21h 440Dh, 0860h:
//   Offset | Size | Meaning
//   0      | 1    | special functions
//   1      | 1    | device type
//   2      | 2    | device attributes (bit 0 = not removable)
//   4      | 2    | cylinders
//   6      | 1    | media type
//   7      | 25   | BIOS parameter block: bytes per sector at 7, sectors per track at 20, heads at 22
bool Win9xMachine::ioctlGetParams(DiocRegisters& r, ServiceCall& call) {
    if ((r.eax & 0xFFFF) != 0x440D || (r.ecx & 0xFFFF) != 0x0860) return fail(kErrorNotSupported);
    const auto block = resolve(r.edx, 32);
    if (block.empty()) return fail(kErrorInvalidParameter);
    call.packet.assign(block.begin(), block.end());
    const auto it = dosDrives.find(static_cast<std::uint8_t>(r.ebx & 0xFF));
    if (it == dosDrives.end() || it->second.cdrom) return fail(kErrorInvalidParameter);
    const DosDrive& d = it->second;
    block[1] = d.deviceType;
    putLE(block, 2, d.attributes, 2);
    putLE(block, 4, d.cylinders, 2);
    putLE(block, 7, d.bytesPerSector, 2);
    putLE(block, 20, d.sectorsPerTrack, 2);
    putLE(block, 22, d.heads, 2);
    return true;
}

// INT13EXT.VXD, request 2 (read one sector) and 4 (drive parameters), with the packet:
//   Offset | Size | Meaning
//   0      | 1    | drive number
//   1      | 4    | LBA
//   5      | 1    | number of sectors (1)
//   6      | 4    | buffer address (512-byte sector, or the 30-byte parameter buffer)
//   10     | 1    | reserved
bool Win9xMachine::int13Ext(std::uint32_t code, std::span<const std::uint8_t> in, ServiceCall&) {
    const ByteView p(in);
    if (!p.contains(0, 11)) return fail(kErrorInvalidParameter);
    const auto it = biosDrives.find(p.u8or0(0));
    if (it == biosDrives.end() || !it->second.source) return fail(kErrorInvalidParameter);
    const BiosDrive& d = it->second;
    if (code == kInt13ExtRead) {
        const auto buffer = resolve(p.u32or0(6), 512);
        if (buffer.empty() || p.u8or0(5) != 1) return fail(kErrorInvalidParameter);
        if (!d.source->readAt(std::uint64_t(p.u32or0(1)) * 512, buffer)) return fail(kErrorCrc);
        return true;
    }
    if (code == kInt13ExtGetParams) {
        const auto buffer = resolve(p.u32or0(6), 26);
        if (buffer.empty()) return fail(kErrorInvalidParameter);
        putLE(buffer, 2, d.removable ? 0x0004 : 0x0000, 2);  // bit 2 = removable
        putLE(buffer, 4, d.cylinders, 4);
        putLE(buffer, 8, d.heads, 4);
        putLE(buffer, 12, d.sectorsPerTrack, 4);
        putLE(buffer, 16, d.source->size() / 512, 8);
        putLE(buffer, 24, 512, 2);
        return true;
    }
    return fail(kErrorNotSupported);
}

// INT2F.VXD, request 1 (is this drive a CD-ROM: one byte in, drive 0 = A:, one byte out) and
// request 2 (read one 2,048-byte sector) with the packet:
//   Offset | Size | Meaning
//   0      | 1    | drive, 0 = A:
//   1      | 4    | sector
//   5      | 1    | number of sectors (1)
//   6      | 4    | buffer address (2,048 bytes)
bool Win9xMachine::int2f(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                         ServiceCall&) {
    const ByteView p(in);
    if (code == kInt2fIsCdRom) {
        if (in.size() < 1 || out.size() < 1) return fail(kErrorInvalidParameter);
        const auto it = dosDrives.find(static_cast<std::uint8_t>(in[0] + 1));
        out[0] = it != dosDrives.end() && it->second.cdrom ? 1 : 0;
        return true;
    }
    if (code == kInt2fRead) {
        if (!p.contains(0, 10) || p.u8or0(5) != 1) return fail(kErrorInvalidParameter);
        const auto it = dosDrives.find(static_cast<std::uint8_t>(p.u8or0(0) + 1));
        if (it == dosDrives.end() || !it->second.cdrom || !it->second.source) return fail(kErrorInvalidParameter);
        const auto buffer = resolve(p.u32or0(6), 2048);
        if (buffer.empty()) return fail(kErrorInvalidParameter);
        if (!it->second.source->readAt(std::uint64_t(p.u32or0(1)) * 2048, buffer)) return fail(kErrorCrc);
        return true;
    }
    return fail(kErrorNotSupported);
}

std::unique_ptr<Win9xMachine> Win9xMachine::fromDriveMap(const DriveMap& map) {
    auto machine = std::make_unique<Win9xMachine>();
    for (const auto& disk : map.disks()) {
        std::string error;
        std::shared_ptr<ByteSource> source = openFileSource(disk.path, &error);
        if (!source) continue;
        const std::uint32_t sectors = static_cast<std::uint32_t>(std::min<std::uint64_t>(source->size() / 512, 0xFFFFFFFFu));
        BiosDrive d{source, 0, 255, 63, disk.removable};
        if (disk.biosNumber < 0x80 && sectors == 2880) d = {source, 80, 2, 18, true};
        if (d.cylinders == 0) d.cylinders = sectors / (d.heads * d.sectorsPerTrack);
        machine->biosDrives[disk.biosNumber] = d;
    }
    for (const auto& volume : map.volumes()) {
        std::string error;
        std::shared_ptr<ByteSource> source = map.openVolume(std::string(1, volume.letter) + ":", &error);
        if (!source) continue;
        const auto info = probeVolume(*source);
        DosDrive d;
        d.source = source;
        d.type = volume.type;
        d.cdrom = volume.type == DriveType::CdRom;
        d.bytesPerSector = static_cast<std::uint16_t>(source->sectorSize());
        d.heads = 255;
        d.sectorsPerTrack = 63;
        d.cylinders = static_cast<std::uint16_t>(
            std::min<std::uint64_t>(source->size() / (std::uint64_t(255) * 63 * d.bytesPerSector), 0xFFFF));
        d.deviceType = volume.type == DriveType::Removable ? 7 : 5;
        d.attributes = volume.type == DriveType::Removable ? 0 : 1;
        if (info) {
            d.fileSystem = info->fileSystem;
            d.label = info->label;
        }
        machine->dosDrives[static_cast<std::uint8_t>(volume.letter - 'A' + 1)] = d;
    }
    return machine;
}

}  // namespace tarvik::platform::win9x
