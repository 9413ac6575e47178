// TFATStream: a read-only stream over a FAT file's bytes, following its clusters through a
// FAT copy or consecutively (the drive's chain reader). The viewer and `tarvik-cli cat`
// read files through it. It owns nothing; the drive must outlive it.
#pragma once

#include "fat/FatDrive.h"

#include <cstdint>
#include <span>

namespace tarvik {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class TFATStream {
public:
    TFATStream(TFATdrive& Drive, TFatMode FatMode, std::uint32_t Size, std::uint32_t FirstCluster);

    // Reads up to Buffer.size() bytes; 0 at the end, when the chain reader failed, or after
    // a seek to a position the chain cannot reach.
    std::uint32_t Read(std::span<std::uint8_t> Buffer);
    // Moves to Offset from the origin; at a position the chain cannot reach, reads give
    // nothing until the next seek. Returns the new position.
    std::int64_t Seek(std::int64_t Offset, SeekOrigin Origin);

    std::int64_t Position() const { return position_; }
    std::uint32_t Size() const { return size_; }
    std::uint32_t FirstCluster() const { return firstCluster_; }
    TFatMode FatMode() const { return fatMode_; }
    // Why the stream ends before its size: the chain holds less (ChainCut::None otherwise).
    ChainCut CutShort() const { return chain_.CutShort() ? chain_.Cut : ChainCut::None; }
    // ChainCutReason of the stream's chain, with the place of the FAT entry that cut it.
    std::string CutReason() const { return ChainCutReason(chain_) + drive_->ChainCutPlace(chain_, fatMode_); }

private:
    // 64 bits: files reach 4 GiB - 1, past a 32-bit signed position.
    std::int64_t position_ = 0;
    std::uint32_t size_;
    std::uint32_t firstCluster_;
    TFATdrive* drive_;
    TFatMode fatMode_;
    TChainPosition chain_;
};

}  // namespace tarvik
