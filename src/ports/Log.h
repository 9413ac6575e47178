// The program's log: the engine's Log(Text, Level) (EngineContext.h) appends a line to the
// sink of its context, the one debug box that the desktop program shows in debug mode (the
// command line prints it with --debug).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Add(const std::string& line) = 0;
};

// Lines up to this level reach the box: 1 milestones, 3 details (fixed at 3).
inline constexpr int LogLevel = 3;

// "Hexdump: ", then one line per 16 bytes, then an empty line.
std::vector<std::string> HexDumpLines(std::span<const std::uint8_t> buffer, std::size_t count);

}  // namespace tarvik
