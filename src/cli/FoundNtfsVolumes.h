// The NTFS volumes that the lost-drive search finds and that no partition entry names, as
// find-drives lists them and ntfs-scan and ntfs-recover --find-drives open them: after the
// NTFS volumes the source lists, in the order of their start sectors.
#pragma once

#include "devices/NtfsBootSectorFind.h"
#include "platform/SourceVolumes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
class EngineContext;
}

namespace tarvik::cli {

// The found volumes where no NTFS volume of the source's own list starts.
std::vector<TFoundNtfsVolume> UnlistedNtfsVolumes(const std::vector<TFoundNtfsVolume>& found,
                                                  const platform::SourceLayout& layout, std::uint32_t sectorBytes);

// The found volume as a source of its own (its sectors of the layout's source).
std::unique_ptr<platform::ByteSource> OpenFoundNtfsVolume(const platform::SourceLayout& layout,
                                                          const TFoundNtfsVolume& volume, std::uint32_t sectorBytes);

// "boot sector" or "backup boot sector": what the volume was found by (and opens from).
const char* HowFoundNtfs(const TFoundNtfsVolume& volume);

// The label from its $Volume ("" when it cannot be read), and the name a list shows: the label
// or "NONAME", and " (lost)".
std::string FoundNtfsLabel(const platform::SourceLayout& layout, const TFoundNtfsVolume& volume,
                           std::uint32_t sectorBytes);
std::string FoundNtfsName(const std::string& label);

// The lost-drive search as the NTFS commands run it (--find-drives [--sectors]): the volumes
// it found that the source does not list. *exitCode: 0, or 1 when a sector could not be read
// (the search ended there, keeping its finds). Nullopt after a message on standard error, with
// *exitCode 2 (an unusable range or source) or 130 (interrupted).
std::optional<std::vector<TFoundNtfsVolume>> SearchNtfsVolumes(EngineContext& engine, const std::string& command, const std::string& path,
                                                               const platform::SourceLayout& layout,
                                                               const std::string& sectors, std::uint32_t* sectorBytes,
                                                               int* exitCode);

}  // namespace tarvik::cli
