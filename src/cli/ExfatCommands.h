// The FAT commands on an exFAT drive: the item lookup by path (names compared through the
// volume's up-case table), and ls and cat, which print what the FAT commands print, with
// exFAT's times (10 ms parts and the UTC offset) and 64-bit sizes.
#pragma once

#include "cli/Commands.h"
#include "cli/FatSource.h"
#include "exfat/ExfatItems.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tarvik::cli {

// The item at PATH below the top folder (Root or Deleted); null with *error naming the part
// that is missing, or why the tree cannot be read.
TItem* FindExfatItem(TExfatDrive& drive, TopFolder top, const std::string& path, bool deletedView, std::string* error);

// --fat-mode on exFAT: 0 every file consecutively, 1 every file as its stream says, free
// over the free clusters only; none: deleted files consecutively, live ones as their streams say.
TExfatDrive::ReadWay ExfatReadWay(const FatSourceOptions& from);

int ListExfat(const ListOptions& options, FatSource& source);
// emit gets each piece with its offset in the file; false stops the command (exit code 1).
using CatEmit = std::function<bool(std::uint64_t offset, std::span<const std::uint8_t> bytes)>;
int CatExfat(const CatOptions& options, FatSource& source, const CatEmit& emit);

}  // namespace tarvik::cli
