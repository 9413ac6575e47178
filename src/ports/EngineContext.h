// The engine context: everything the engine reaches outside itself, made by each front end
// (the desktop program, tarvik-cli, the tests, the fuzz targets) and handed to the device
// list, which gives it to every device it makes; drives reach it through their device.
// Nothing of it is process-wide: two contexts (two windows, two tests) never see each
// other's dialogs, log or clock.
//
// A port left null gives the quiet behaviour: a message goes to the log at level 1, a
// question answers No, a failed read answers Abort, a log line is dropped, the find, save
// and lost-data commands do nothing, and the clock is the steady one.
#pragma once

#include "platform/Clock.h"
#include "ports/Log.h"
#include "ports/ReadErrorPrompt.h"
#include "ports/UserDialogs.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

class DiskServices;
class FindDialog;
class LostDataDialog;
class SaveTargetDialog;
class TReadCache;

class EngineContext {
public:
    EngineContext() = default;
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // The front end's ports; none is owned.
    UserDialogs* Dialogs = nullptr;
    ReadErrorPrompt* Prompt = nullptr;
    LogSink* LogLines = nullptr;
    std::function<void()> Pump;
    const platform::Clock* Clock = nullptr;
    FindDialog* Find = nullptr;
    LostDataDialog* LostData = nullptr;
    SaveTargetDialog* SaveTarget = nullptr;
    // The desktop's name of a file type ("Text Document"), put before the engine's own table;
    // empty: the engine's table alone.
    std::function<std::string(std::string_view name, bool folder)> ShellTypeNames;
    // The disk services' state (diskio/DiskServices.h): made by DisksOf at the first use, or
    // put in by a test with its own devices.
    std::atomic<std::shared_ptr<DiskServices>> Disks;

    // The read-ahead cache of the devices made with this context (made at the first device:
    // ReadCacheOf); its switch follows the option EnableCache.
    std::shared_ptr<TReadCache> ReadCache;
    // The text that stands for the deleted marker of a deleted 8.3 name (the options choose it).
    std::string DeletedNameMarker = "_";

    // Log(Text, Level): lines up to LogLevel reach the sink. Safe from any thread.
    void Log(std::string_view text, int level) const;
    // "Hexdump: ", one line per 16 bytes, an empty line; all at level 3.
    void LogHexDump(std::span<const std::uint8_t> buffer, std::size_t count) const;
    // A box with an OK button; without dialogs the text goes to the log at level 1.
    void ShowMessageBox(MessageKind kind, const std::string& caption, const std::string& text) const;
    // Keeps the front end's windows alive between two steps of a long operation.
    void PumpMessages() const;
    const platform::Clock& clock() const { return Clock ? *Clock : platform::steadyClock(); }

    // The Abort, Retry or Ignore question of a failed read, with the watch of a running
    // search (ReadAbortWatch) in front of the prompt.
    ReadErrorAnswer AskReadError(const std::string& caption, const std::string& text);
    // The warning box with OK of a disk service that could not be loaded.
    void WarnUser(const std::string& caption, const std::string& text) const;
    // Puts in the watch that hears the answers from now on and returns the one before.
    ReadAbortWatch* ExchangeWatch(ReadAbortWatch* watch) { return watch_.exchange(watch); }

private:
    mutable std::mutex logMutex_;
    // The questions are asked on the thread that runs the search; workers read without them.
    std::atomic<ReadAbortWatch*> watch_{nullptr};
};

}  // namespace tarvik
