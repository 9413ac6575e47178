// Which kind of image a file is, and the source that reads it: the one door through which
// every command, the drive map and "Open image..." open what the user names.
#include "platform/ByteSource.h"
#include "platform/EwfSource.h"
#include "platform/SplitRawSource.h"

#include <cerrno>
#include <filesystem>
#include <array>
#include <fstream>

namespace tarvik::platform {

namespace {

bool startsLikeEwf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<std::uint8_t, 8> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    return IsEwfSignature(head);
}

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string* error, SourceUse use) {
    std::error_code ec;
    // Block devices, pipes and folders are judged (and refused) by the single-file opener.
    if (!std::filesystem::is_regular_file(path, ec)) return openSingleFileSource(path, error, use);
    if (startsLikeEwf(path)) return openEwfSource(path, error);
    const auto segments = SplitRawSegments(path);
    if (const std::string missing = MissingSplitSegment(segments); !missing.empty()) {
        if (error) *error = path + ": piece " + missing + " of the split image is missing";
        return nullptr;
    }
    if (segments.size() > 1) return openSplitRawSource(segments, error, use);
    return openSingleFileSource(path, error, use);
}

}  // namespace tarvik::platform
