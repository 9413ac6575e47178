// An exFAT file's bytes for the viewer: its stream read along the cluster runs of the way
// chosen, the route worked out once when it is opened.
#pragma once

#include "devices/FileBytes.h"
#include "exfat/ExfatDrive.h"

namespace tarvik {

class ExfatFileBytes : public FileBytes {
public:
    ExfatFileBytes(TExfatDrive& Drive, const exfat::StreamPlace& Place)
        : drive_(Drive), place_(Place), route_(Drive.RouteOf(Place)) {}

    std::uint64_t Size() const override { return place_.dataLength; }
    std::uint64_t ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) override {
        return drive_.ReadStream(place_, route_, Offset, Out);
    }
    // Why the runs hold less than the size ("" when they hold it all).
    const std::string& CutReason() const { return route_.cut; }

private:
    TExfatDrive& drive_;
    exfat::StreamPlace place_;
    exfat::StreamRoute route_;
};

}  // namespace tarvik
