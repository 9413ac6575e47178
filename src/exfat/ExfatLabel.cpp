#include "exfat/ExfatLabel.h"

#include "devices/Device.h"
#include "exfat/ExfatDrive.h"

namespace tarvik::exfat {

std::string ReadExfatLabel(std::shared_ptr<platform::ByteSource> volume) {
    auto device = DeviceOverSource(std::move(volume), false);
    if (!device) return "";
    TExfatDrive drive;
    drive.Device = device.get();
    drive.SectorCount = device->TotalSectors;
    return drive.Open(true) ? drive.Name : "";
}

}  // namespace tarvik::exfat
