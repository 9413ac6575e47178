// TFATdrive: creation, volume sector reads, the boot sector and the virtual folders.
#include "fat/FatDrive.h"

#include "devices/Device.h"
#include "fat/FatItems.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"
#include "util/ByteView.h"
#include "util/DiskPosition.h"
#include "util/FatBootLayout.h"

#include <algorithm>
#include <vector>

namespace tarvik {

using namespace fat;

TFATdrive::TFATdrive() = default;

// The folders are members and go with the drive; the copies in Searched are freed there,
// the items they were copied from belong to their own folders.
TFATdrive::~TFATdrive() = default;

namespace {

// The device's sector size; a device that does not say moves 512-byte sectors.
std::uint32_t deviceBytesOf(const TDevice* device) {
    return device && device->BytesPerSector != 0 ? device->BytesPerSector : kFatSectorBytes;
}

// A device read moves at most 65,535 sectors: a long run of large volume sectors is read in
// pieces of whole volume sectors.
template <typename Read>
bool readInPieces(std::uint32_t first, std::uint64_t count, std::uint32_t scale, std::uint32_t deviceBytes,
                  std::span<std::uint8_t> buffer, Read read) {
    if (buffer.size() < count * deviceBytes) return false;
    const std::uint64_t most = 0xFFFFu / scale * scale;
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t n = std::min(count - done, most);
        if (!read(static_cast<std::uint32_t>(first + done), static_cast<std::uint16_t>(n),
                  buffer.subspan(done * deviceBytes, n * deviceBytes)))
            return false;
        done += n;
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> TFATdrive::deviceSector(std::uint32_t Sector) const {
    // A sum past 32 bits would wrap to the start of the device and read the wrong sectors.
    const std::uint64_t absolute = std::uint64_t(StartSector) + std::uint64_t(Sector) * scale_;
    if (absolute > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(absolute);
}

std::optional<std::uint32_t> TFATdrive::deviceRun(std::uint32_t Sector, std::uint16_t Count) const {
    if (!Device) return std::nullopt;
    const auto first = deviceSector(Sector);
    const std::uint64_t count = std::uint64_t(Count) * scale_;
    if (!first || *first + count - (count ? 1 : 0) > UINT32_MAX || pastDeviceEnd(*first, count)) return std::nullopt;
    return first;
}

bool TFATdrive::ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowError,
                            std::span<std::uint8_t> Buffer) {
    const auto first = deviceRun(Sector, Count);
    if (!first) return false;
    return readInPieces(*first, std::uint64_t(Count) * scale_, scale_, deviceBytesOf(Device), Buffer,
                        [&](std::uint32_t s, std::uint16_t n, std::span<std::uint8_t> b) {
                            return Device->ReadSectors(s, n, ShowError, b);
                        });
}

bool TFATdrive::ReadStraight(std::uint32_t Sector, std::uint16_t Count, std::span<std::uint8_t> Buffer) const {
    const auto first = deviceRun(Sector, Count);
    if (!first) return false;
    return readInPieces(*first, std::uint64_t(Count) * scale_, scale_, deviceBytesOf(Device), Buffer,
                        [&](std::uint32_t s, std::uint16_t n, std::span<std::uint8_t> b) {
                            return Device->ReadStraight(s, n, b);
                        });
}

bool TFATdrive::pastDeviceEnd(std::uint64_t absolute, std::uint64_t count) const {
    // A volume may claim more sectors than its image holds (a copy cut short): what lies past
    // the end is no read error to ask about, there is nothing there. Size 0: not known.
    return Device && Device->TotalSectors != 0 && absolute + count > Device->TotalSectors;
}

std::uint64_t TFATdrive::LastClusterOnDevice() const {
    if (!Device || Device->TotalSectors == 0 || Layout.SectorsPerCluster == 0) return Layout.MaxCluster();
    const std::uint64_t dataStart = std::uint64_t(StartSector) + std::uint64_t(Layout.FirstDataSector) * scale_;
    if (dataStart >= Device->TotalSectors) return 1;
    const std::uint64_t whole = (Device->TotalSectors - dataStart) / (std::uint64_t(Layout.SectorsPerCluster) * scale_);
    return std::min<std::uint64_t>(Layout.MaxCluster(), whole + 1);
}

bool TFATdrive::Open(bool Quiet) {
    // Room for one sector of the device, whatever its size; the boot record is in the first 512.
    const std::size_t deviceSector = Device ? std::max<std::size_t>(Device->BytesPerSector, kFatSectorBytes)
                                            : kFatSectorBytes;
    std::vector<std::uint8_t> sector(deviceSector);
    // The boot sector by its device sector: volume-relative BootSector - StartSector, without
    // the detour through 32-bit wrapping when a rebuilt drive's boot sector lies before its start.
    if (!Device || !Device->ReadSectors(BootSector, 1, true, sector)) {
        openFailure_ = bootPlaceText(0) + "the boot sector could not be read";
        return false;
    }
    Context().LogHexDump(sector, kFatSectorBytes);
    std::copy_n(sector.begin(), BootRecord.size(), BootRecord.begin());
    const bool result = DecodeBootSector(BootRecord, Quiet);
    CreateVirtualFolders();
    if (result) noteClaimPastDevice(Quiet);
    return result;
}

std::string TFATdrive::bootPlaceText(std::size_t Within) const {
    const std::uint32_t deviceBytes = deviceBytesOf(Device);
    return DiskPositionPrefix(std::uint64_t(BootSector) * deviceBytes + Within, deviceBytes);
}

void TFATdrive::noteClaimPastDevice(bool Quiet) const {
    if (!Device || Device->TotalSectors == 0) return;
    // In the volume's sectors: whole ones only.
    const std::uint64_t held = (Device->TotalSectors > StartSector ? Device->TotalSectors - StartSector : 0) / scale_;
    if (Layout.TotalSectors <= held) return;
    const std::uint64_t sectorBytes = Layout.BytesPerSector;
    const auto mib = [sectorBytes](std::uint64_t sectors) { return std::to_string(sectors * sectorBytes >> 20) + " MiB"; };
    // Named by the boot sector's field that gives the size: the 16-bit one unless it is 0.
    const bool small = ByteView(BootRecord).u16or0(fatboot::kTotalSectors16.at) != 0;
    const std::string text = bootPlaceText((small ? fatboot::kTotalSectors16 : fatboot::kTotalSectors32).at) +
                             "The boot sector gives this volume " + std::to_string(Layout.TotalSectors) + " sectors (" +
                             mib(Layout.TotalSectors) + "), but its device holds " + std::to_string(held) +
                             " sectors from the volume's start (" + mib(held) +
                             "): nothing past the device's end is read.";
    Context().Log(text, 1);
    if (!Quiet) Context().ShowMessageBox(MessageKind::Information, "Information", text);
}

bool TFATdrive::DecodeBootSector(std::span<const std::uint8_t> Record, bool Quiet, std::uint8_t KnownFatType) {
    // Each volume sector is a whole number of device sectors: an image counts 512-byte
    // sectors whatever its volume's are, a 4Kn disk 4,096-byte ones. A volume whose sectors are
    // smaller than its device's cannot be read sector by sector (Linux refuses to mount it too).
    const std::uint32_t deviceBytes = deviceBytesOf(Device);
    // The record's bytes lie at the drive's boot sector: notices name the field's place on the disk.
    BootDecode d = DecodeFatBootRecord(ByteView(Record, std::uint64_t(BootSector) * deviceBytes), KnownFatType);
    scale_ = 1;
    if (d.ok() && d.layout.BytesPerSector % deviceBytes != 0) {
        d.failure = BootFailure::SectorSize;
        d.notices.push_back({true,
                             "bad parameter in boot sector: bytes per sector (" +
                                 std::to_string(d.layout.BytesPerSector) + ") is not a multiple of the device's " +
                                 std::to_string(deviceBytes) + "-byte sectors !",
                             std::nullopt});  // the device's, not a field of the record alone
    }
    if (d.ok()) scale_ = d.layout.BytesPerSector / deviceBytes;
    Layout = d.layout;
    resetCaches();
    readable_ = d.ok();
    openFailure_.clear();
    for (const BootNotice& notice : d.notices) {
        Context().Log("boot sector of " + (Device ? Device->Name : std::string("no device")) + ", " +
                NoticePositionText(notice, deviceBytes) + notice.text,
            3);
        if (!readable_ && notice.error && openFailure_.empty()) openFailure_ = notice.text;
    }
    if (!Quiet)
        for (const BootNotice& notice : d.notices)
            Context().ShowMessageBox(MessageKind::Information, notice.error ? "Error" : "Information", notice.text);
    if (d.failure == BootFailure::BadParameters) return false;
    Name = Layout.Label;
    if (!d.ok()) return false;

    FatMode = ChooseFatCopy(Quiet);
    return true;
}

void TFATdrive::CreateVirtualFolders() {
    const auto make = [this](const char* name, bool onRoot, bool withList) {
        auto folder = std::make_unique<TFATDirectory>();
        folder->Name = name;
        folder->Drive = this;
        folder->FirstCluster = onRoot ? Layout.RootCluster : 0;
        folder->FirstSector = onRoot ? Layout.RootSector : 0;
        if (withList) folder->Children = std::make_shared<TItemList>();
        return folder;
    };
    RootFolder = make("Root", true, false);
    DeletedFolder = make("Deleted", true, false);
    LostFolder = make("Lost", false, true);
    SearchedFolder = make("Searched", false, true);
}

void TFATdrive::ForgetLostFolderItems() {
    if (!LostFolder || !LostFolder->Children) return;
    for (const auto& item : *LostFolder->Children)
        if (auto* folder = item->AsFolder()) {
            folder->ForgetChildren();
            folder->Expanded = false;
        }
    LostFolder->Expanded = false;
}

void TFATdrive::resetCaches() {
    fatCached_.reset();
    dirCached_.reset();
    streamCached_.reset();
    folderRoutes_.clear();
    firstClusterOnly_.clear();
    continuationOwners_.clear();
    foundRoutes_.clear();
}

TDriveClass FatDriveClass() {
    return [] { return std::unique_ptr<TCustomDrive>(std::make_unique<TFATdrive>()); };
}

}  // namespace tarvik
