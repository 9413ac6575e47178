// tarvik-cli probe: what the NTFS window's volume list learns of a volume.
#include "cli/Commands.h"

#include "ntfs/BootSector.h"
#include "ntfs/Volume.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace tarvik::cli {

int runProbe(const ProbeOptions& options) {
    int code = exitOk;
    for (const auto& path : options.sources) {
        std::string error;
        auto source = platform::openFileSource(path, &error);
        if (!source) {
            std::cerr << "tarvik-cli: " << error << "\n";
            code = exitBadSource;
            continue;
        }
        const auto boot = ntfs::ReadBootSector(*source);
        const ByteView view(boot);
        const std::string oem = ntfs::OemIdOf(view);
        const bool isNtfs = ntfs::ParseGeometry(view).has_value();
        const std::string label = isNtfs ? ntfs::ReadVolumeLabel(*source) : std::string();
        const std::uint64_t serial = view.u64or0(0x48);
        if (options.json) {
            nlohmann::json line = {{"source", path}, {"oem", oem}, {"ntfs", isNtfs}, {"size", source->size()}};
            if (isNtfs) {
                line["label"] = label;
                line["serial"] = ntfs::SerialText(serial);
            }
            std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        } else {
            std::cout << path << ": " << (isNtfs ? "NTFS" : "not NTFS") << ", " << source->size() << " bytes";
            if (isNtfs) std::cout << ", label \"" << label << "\", SN " << ntfs::SerialText(serial);
            std::cout << "\n";
        }
        if (!isNtfs && code == exitOk) code = exitSomeFailed;
    }
    return code;
}

}  // namespace tarvik::cli
