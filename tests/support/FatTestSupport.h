// For the FAT and drive-list tests: a sparse in-memory disk (only written sectors are
// stored, any size), a builder of FAT boot records, and recorders of the log and of the
// message boxes the engine shows.
#pragma once

#include "platform/ByteSource.h"
#include "TestEngine.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvik::test {

class SparseSource : public platform::ByteSource {
public:
    explicit SparseSource(std::uint64_t size) : size_(size) {}
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t size() const override { return size_; }
    std::uint32_t sectorSize() const override { return 512; }
    std::string name() const override { return "sparse"; }
    // The 512 bytes of a sector, made (zeroed) on first use.
    std::vector<std::uint8_t>& sector(std::uint64_t number);
    void put(std::uint64_t offset, std::uint64_t value, std::size_t width);
    std::atomic<std::size_t> reads = 0;  // reads may come from several threads

private:
    std::uint64_t size_;
    std::map<std::uint64_t, std::vector<std::uint8_t>> sectors_;
};

struct BootParams {
    std::uint16_t bytesPerSector = 512;
    std::uint8_t sectorsPerCluster = 1;
    std::uint16_t reserved = 1;
    std::uint8_t fats = 2;
    std::uint16_t rootEntries = 512;
    std::uint32_t totalSectors = 0;  // 16-bit field when it fits and not fat32, else 32-bit
    std::uint32_t fatSize = 0;       // 16-bit field unless fat32
    bool fat32 = false;
    std::uint32_t rootCluster = 2;
    std::string label = "NO NAME    ";
};
std::vector<std::uint8_t> MakeBootSector(const BootParams& p);

class RecordingLog : public LogSink {
public:
    RecordingLog() { Engine().LogLines = this; }
    ~RecordingLog() override { Engine().LogLines = nullptr; }
    void Add(const std::string& line) override { lines.push_back(line); }
    bool contains(const std::string& text) const;
    std::vector<std::string> lines;
};

class RecordingDialogs : public UserDialogs {
public:
    RecordingDialogs() { Engine().Dialogs = this; }
    ~RecordingDialogs() override { Engine().Dialogs = nullptr; }
    struct Box {
        MessageKind kind;
        std::string caption, text;
    };
    void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override {
        boxes.push_back({kind, caption, text});
    }
    Answer AskYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer AskYesNoAll(const std::string&, const std::string&) override { return Answer::No; }
    std::vector<Box> boxes;
};

}  // namespace tarvik::test
