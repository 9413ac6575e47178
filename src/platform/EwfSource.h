// EnCase / Expert Witness images (.E01, .E02, ...) read through libewf as the disk they hold.
// The segments are found from the first one; each is registered as examined while the image
// is open, so that nothing is ever saved onto any of them.
//
//   Offset | Size | Meaning (first bytes of every segment file)
//   0x00   | 8    | "EVF" 09 0D 0A FF 00
#pragma once

#include "platform/ByteSource.h"

#include <memory>
#include <span>
#include <string>

namespace tarvik::platform {

// Whether these first bytes of a file are those of an EWF segment.
bool IsEwfSignature(std::span<const std::uint8_t> head);

// Opens the EWF image whose segment `path` is (normally the .E01) read-only. Null with
// *error naming the file and the reason: a segment that is missing, an unreadable file.
// A read that meets a chunk whose checksum fails is an error naming the segment file.
std::unique_ptr<ByteSource> openEwfSource(const std::string& path, std::string* error);

}  // namespace tarvik::platform
