#include "exfat/ExfatLabel.h"

#include "devices/Device.h"
#include "exfat/ExfatDrive.h"

namespace tarvik::exfat {

std::string ReadExfatLabel(std::shared_ptr<platform::ByteSource> volume) {
    // A label is read quietly: what the open would log or show is of no use here.
    EngineContext quiet;
    auto device = DeviceOverSource(quiet, std::move(volume), false);
    if (!device) return "";
    TExfatDrive drive;
    drive.Device = device.get();
    drive.SectorCount = device->TotalSectors;
    return drive.Open(true) ? drive.Name : "";
}

}  // namespace tarvik::exfat
