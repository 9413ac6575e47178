// NTFS boot sectors: the OEM name and the geometry.
#include "FuzzSupport.h"
#include "ntfs/BootSector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarvik::ByteView boot(tarvik::fuzz::bytes(data, size));
    (void)tarvik::ntfs::OemIdOf(boot);
    (void)tarvik::ntfs::ParseGeometry(boot);
    return 0;
}
