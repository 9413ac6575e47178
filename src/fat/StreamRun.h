// One file of a stream type, however many of its blocks a search finds. The detector knows a
// stream type (MP3) by frames anywhere in the file, not by a header at its start, so a search
// that runs it over consecutive blocks hits block after block of the same file: the hits of a
// run are one file, found at its first block. Blocks are clusters for the lost-data search and
// sectors for the analyser; positions only grow.
#pragma once

#include "fat/FileType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik::fat {

class StreamRun {
public:
    // Reach: the widest step from one hit of a run to the next. A step of one block joins
    // only neighbours; a wider one passes over blocks whose frames the detector missed.
    explicit StreamRun(std::uint32_t Reach = 1) : reach_(Reach) {}

    // Whether Hit at Position is one more block of the file of the hit recorded last: a hit
    // of a stream type, of the same type, at most Reach blocks on or inside the end that the
    // run's file was found to have (EndsAt).
    bool Continues(std::uint32_t Position, const FileTypeHit& Hit) const {
        if (!Hit.Stream || !last_ || Hit.Extension != lastExtension_) return false;
        return Position - *last_ <= reach_ || (Hit.Extension == endExtension_ && Position <= end_);
    }
    // Records the hit at Position; a hit of another type between two stream hits ends their run.
    void Record(std::uint32_t Position, const FileTypeHit& Hit) {
        last_ = Position;
        lastExtension_ = Hit.Extension;
    }
    // The stream file of type Extension found last ends at block Last, as its own frames say.
    void EndsAt(const std::string& Extension, std::uint32_t Last) {
        endExtension_ = Extension;
        end_ = Last;
    }

private:
    std::uint32_t reach_;
    std::optional<std::uint32_t> last_;
    std::string lastExtension_;
    std::string endExtension_;
    std::uint32_t end_ = 0;
};

}  // namespace tarvik::fat
