// TFATStream over the chain reader.
#include "fat/FatStream.h"

#include <limits>

namespace tarvik {

TFATStream::TFATStream(TFATdrive& Drive, TFatMode FatMode, std::uint32_t Size, std::uint32_t FirstCluster)
    : size_(Size), firstCluster_(FirstCluster), drive_(&Drive), fatMode_(FatMode) {
    drive_->InitChain(FirstCluster, Size, chain_);
}

std::uint32_t TFATStream::Read(std::span<std::uint8_t> Buffer) {
    // After a seek that the chain could not follow, the chain stands elsewhere: its bytes
    // are not the ones at the stream's position.
    if (position_ != std::int64_t(chain_.Position)) return 0;
    const auto count = static_cast<std::uint32_t>(
        std::min<std::size_t>(Buffer.size(), std::numeric_limits<std::uint32_t>::max()));
    std::uint32_t got = 0;
    if (!drive_->ReadChain(chain_, count, got, fatMode_, Buffer)) return 0;
    position_ += got;
    return got;
}

std::int64_t TFATStream::Seek(std::int64_t Offset, SeekOrigin Origin) {
    switch (Origin) {
    case SeekOrigin::Begin: position_ = Offset; break;
    case SeekOrigin::Current: position_ += Offset; break;
    case SeekOrigin::End: position_ = std::int64_t(size_) + Offset; break;
    }
    // The chain reader knows positions inside the file; the start is always reachable.
    if (position_ == 0) {
        drive_->InitChain(firstCluster_, size_, chain_);
    } else if (position_ > 0 && position_ <= std::numeric_limits<std::uint32_t>::max()) {
        drive_->SeekChain(chain_, static_cast<std::uint32_t>(position_), fatMode_);
    }
    return position_;
}

}  // namespace tarvik
