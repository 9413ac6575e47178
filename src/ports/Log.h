// The program's log: Log(Text, Level) appends a line to the one debug box that the
// desktop program shows in debug mode (the command line prints it with --debug), and
// PumpMessages keeps the windows alive between steps of a long operation.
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

// The sink that receives log lines; null drops them.
void SetLogSink(LogSink* sink);
LogSink* CurrentLogSink();
// Lines up to this level reach the box: 1 milestones, 3 details (fixed at 3).
inline constexpr int LogLevel = 3;

void Log(std::string_view text, int level);
// "Hexdump: ", then one line per 16 bytes, then an empty line; all at level 3.
void LogHexDump(std::span<const std::uint8_t> buffer, std::size_t count);
std::vector<std::string> HexDumpLines(std::span<const std::uint8_t> buffer, std::size_t count);

// The message pump of the running front end; the command line has none.
void SetMessagePump(std::function<void()> pump);
void PumpMessages();

}  // namespace tarvik
