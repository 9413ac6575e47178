// The names under which the named streams of a file are saved beside it. A stream has no
// place of its own on Linux or FAT media, so it becomes a file of its own:
//
//   FILE_STREAM     FILE as the file itself is saved, "_", then the stream's name
//
// as archivers name a stream that they unpack to a file system without streams. The ":"
// that Windows shows between the two is legal on Linux, but such a name cannot be copied to
// Windows, FAT or exFAT media, and a Samba share mangles it. The stream's name comes from
// disk and is made safe for every one of those: path separators ("/" and "\"), ":", the
// characters Windows refuses in names (* ? " < > |), control characters and the bidirectional
// overrides (which can hide a name's true end) become "_", as do a trailing dot or blank
// (which Windows drops). The whole is cut to 255 bytes like any saved name. Two streams of a
// file that come out alike, or one that comes out as the file's own name, are told apart
// by "~" and the attribute id (as The Sleuth Kit numbers it: FILE-128-ID).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::ntfs {

struct StreamNameIn {
    std::uint16_t attributeId = 0;
    std::string name;  // UTF-8, from disk
};

// The stream's name with each unsafe character replaced by "_" (never empty).
std::string SafeStreamPart(std::string_view streamName);

// The saved names of a file's streams, in the order given; distinct from each other and
// from the name the file itself is saved under.
std::vector<std::string> StreamFileNames(std::string_view fileName, const std::vector<StreamNameIn>& streams);

}  // namespace tarvik::ntfs
