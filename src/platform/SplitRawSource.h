// Split raw images: a disk image cut into numbered pieces (`split -b`, many acquisition
// tools), read as one source. The set is named by its first file, whose suffix after the
// last dot is the first of a numbered run: digits from 000 or 001 (disk.001, disk.002, ...)
// or letters from aa (disk.aa, disk.ab, ...); the set runs on while the next file exists.
#pragma once

#include "platform/ByteSource.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvik::platform {

// The files of the set that `path` starts, in order; just path itself when it starts none
// (another suffix, a later piece, or no second piece beside it).
std::vector<std::string> SplitRawSegments(const std::string& path);

// The name that follows `path` in a numbered run ("disk.009" -> "disk.010", "x.az" -> "x.ba");
// "" when its suffix is no number or letter run, or the run is at its end.
std::string NextSplitSegment(const std::string& path);

// The piece missing from the set: the one after the last of `segments` when a later one
// exists (disk.003 beside disk.001 without disk.002); "" when the set looks whole.
std::string MissingSplitSegment(const std::vector<std::string>& segments);

// The pieces, each opened read-only (and registered as examined), as one source. Every piece
// but the last must have the size of the first; null with *error naming the one that has not.
std::unique_ptr<ByteSource> openSplitRawSource(const std::vector<std::string>& segments, std::string* error,
                                               SourceUse use = SourceUse::Examined);

}  // namespace tarvik::platform
