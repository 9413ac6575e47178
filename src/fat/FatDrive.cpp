// TFATdrive: creation, volume sector reads, the boot sector and the virtual folders.
#include "fat/FatDrive.h"

#include "devices/Device.h"
#include "fat/FatItems.h"
#include "ports/CurrentDialogs.h"
#include "ports/Log.h"

#include <algorithm>
#include <vector>

namespace tarvik {

using namespace fat;

TFATdrive::TFATdrive() = default;

// The folders are members and go with the drive; the copies in Searched are freed there,
// the items they were copied from belong to their own folders.
TFATdrive::~TFATdrive() = default;

bool TFATdrive::ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowError,
                            std::span<std::uint8_t> Buffer) {
    if (!Device) return false;
    // A sum past 32 bits would wrap to the start of the device and read the wrong sectors.
    const std::uint64_t absolute = std::uint64_t(StartSector) + Sector;
    if (absolute > UINT32_MAX || pastDeviceEnd(absolute, Count)) return false;
    return Device->ReadSectors(static_cast<std::uint32_t>(absolute), Count, ShowError, Buffer);
}

bool TFATdrive::ReadStraight(std::uint32_t Sector, std::uint16_t Count, std::span<std::uint8_t> Buffer) const {
    const std::uint64_t absolute = std::uint64_t(StartSector) + Sector;
    return Device && absolute <= UINT32_MAX && !pastDeviceEnd(absolute, Count) &&
           Device->ReadStraight(static_cast<std::uint32_t>(absolute), Count, Buffer);
}

bool TFATdrive::pastDeviceEnd(std::uint64_t absolute, std::uint16_t count) const {
    // A volume may claim more sectors than its image holds (a copy cut short): what lies past
    // the end is no read error to ask about, there is nothing there. Size 0: not known.
    return Device && Device->TotalSectors != 0 && absolute + count > Device->TotalSectors;
}

std::uint64_t TFATdrive::LastClusterOnDevice() const {
    if (!Device || Device->TotalSectors == 0 || Layout.SectorsPerCluster == 0) return Layout.MaxCluster();
    const std::uint64_t dataStart = std::uint64_t(StartSector) + Layout.FirstDataSector;
    if (dataStart >= Device->TotalSectors) return 1;
    const std::uint64_t whole = (Device->TotalSectors - dataStart) / Layout.SectorsPerCluster;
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
        openFailure_ = "the boot sector could not be read";
        return false;
    }
    LogHexDump(sector, kFatSectorBytes);
    std::copy_n(sector.begin(), BootRecord.size(), BootRecord.begin());
    const bool result = DecodeBootSector(BootRecord, Quiet);
    CreateVirtualFolders();
    if (result) noteClaimPastDevice(Quiet);
    return result;
}

void TFATdrive::noteClaimPastDevice(bool Quiet) const {
    if (!Device || Device->TotalSectors == 0) return;
    const std::uint64_t held = Device->TotalSectors > StartSector ? Device->TotalSectors - StartSector : 0;
    if (Layout.TotalSectors <= held) return;
    const auto mib = [](std::uint64_t sectors) { return std::to_string(sectors * kFatSectorBytes >> 20) + " MiB"; };
    const std::string text = "The boot sector gives this volume " + std::to_string(Layout.TotalSectors) + " sectors (" +
                             mib(Layout.TotalSectors) + "), but its device holds " + std::to_string(held) +
                             " sectors from the volume's start (" + mib(held) +
                             "): nothing past the device's end is read.";
    Log(text, 1);
    if (!Quiet) ShowMessageBox(MessageKind::Information, "Information", text);
}

bool TFATdrive::DecodeBootSector(std::span<const std::uint8_t> Record, bool Quiet, std::uint8_t KnownFatType) {
    // The record's bytes lie at the drive's boot sector: notices name the field's place on the disk.
    BootDecode d = DecodeFatBootRecord(ByteView(Record, std::uint64_t(BootSector) * kFatSectorBytes), KnownFatType);
    // A device that moves sectors of another size than the volume's cannot be mapped
    // sector for sector.
    if (d.ok() && Device && Device->BytesPerSector != 0 && Device->BytesPerSector != kFatSectorBytes) {
        d.failure = BootFailure::SectorSize;
        d.notices.push_back({true, "The device of this volume has " + std::to_string(Device->BytesPerSector) +
                                       " bytes per sector; only 512-byte sectors can be read.",
                             std::nullopt});  // the device's, not a field of the record
    }
    Layout = d.layout;
    resetCaches();
    readable_ = d.ok();
    openFailure_.clear();
    for (const BootNotice& notice : d.notices) {
        Log("boot sector of " + (Device ? Device->Name : std::string("no device")) + ", " + NoticePositionText(notice) +
                notice.text,
            3);
        if (!readable_ && notice.error && openFailure_.empty()) openFailure_ = notice.text;
    }
    if (!Quiet)
        for (const BootNotice& notice : d.notices)
            ShowMessageBox(MessageKind::Information, notice.error ? "Error" : "Information", notice.text);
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
        if (auto* folder = dynamic_cast<TCustomDirectory*>(item.get())) {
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
