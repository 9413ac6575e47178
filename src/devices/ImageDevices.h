// Devices for images and block devices that the user names (the command line's SOURCE, the
// "open image" command): the path is attached to the drive map, a whole-disk image as a BIOS
// disk and a volume image as a drive letter, and a device for it is added to a device list.
#pragma once

#include <string>

namespace tarvik {

class TDevice;
class TDeviceList;

// The new device (named as the device list names it), or null with *error naming the path
// and the reason.
TDevice* AddImageDevice(TDeviceList& devices, const std::string& path, std::string* error);

}  // namespace tarvik
