// A FAT drive on a device over a sparse in-memory disk, with helpers to write FAT entries and
// sector contents. The disk is read through a FaultySource, which logs every read and fails
// the ranges a test chooses; the scope stands in for the prompt and the clock.
#pragma once

#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "FatTestSupport.h"
#include "devices/Device.h"
#include "fat/FatDrive.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::test {

// 1.44 MB floppy: 1 reserved, 2 FATs of 9, 224 root entries (14 sectors), data from 33.
inline BootParams Floppy() {
    BootParams p;
    p.rootEntries = 224;
    p.fatSize = 9;
    p.totalSectors = 2880;
    p.label = "FLOPPY     ";
    return p;
}

struct FatDriveFixture : ::testing::Test {
    DiskScope scope;
    RecordingLog log;
    RecordingDialogs dialogs;
    std::shared_ptr<SparseSource> disk;
    std::shared_ptr<FaultySource> faulty;
    std::unique_ptr<TDevice> device;
    std::unique_ptr<TFATdrive> drive;
    BootParams params;

    // A disk holding the volume at `start`, and a drive on it (not opened).
    void Make(const BootParams& p, std::uint32_t start = 0) {
        params = p;
        disk = std::make_shared<SparseSource>((std::uint64_t(start) + p.totalSectors) * 512);
        faulty = std::make_shared<FaultySource>(disk);
        drive.reset();
        device = DeviceOverSource(tarvik::test::Engine(), faulty, true);
        disk->sector(start) = MakeBootSector(p);
        drive = std::make_unique<TFATdrive>();
        drive->Device = device.get();
        drive->BootSector = drive->StartSector = start;
        drive->SectorCount = p.totalSectors;
        start_ = start;
    }

    // Forgets the drive's caches after the test changed the disk behind it.
    void Forget() { ASSERT_TRUE(drive->DecodeBootSector(drive->BootRecord, true)); }

    // Writes entry n into every FAT copy.
    void SetEntry(std::uint32_t n, std::uint32_t value) {
        const std::uint8_t type = Type();
        for (std::uint32_t copy = 0; copy < params.fats; ++copy) SetEntryIn(copy, n, value, type);
    }
    void SetEntryIn(std::uint32_t copy, std::uint32_t n, std::uint32_t value, std::uint8_t type) {
        const std::uint64_t fat = (std::uint64_t(start_) + params.reserved + std::uint64_t(copy) * params.fatSize) * 512;
        if (type == fat::ftFat12) {
            const std::uint64_t at = fat + n + n / 2;
            std::uint32_t word = 0;
            std::vector<std::uint8_t> two(2);
            disk->readAt(at, two);
            word = two[0] | (two[1] << 8);
            if (n & 1)
                word = (word & 0x000F) | (value << 4);
            else
                word = (word & 0xF000) | (value & 0xFFF);
            disk->put(at, word, 2);
        } else if (type == fat::ftFat16) {
            disk->put(fat + 2 * std::uint64_t(n), value, 2);
        } else {
            disk->put(fat + 4 * std::uint64_t(n), value, 4);
        }
    }
    // The type the volume will have once opened.
    std::uint8_t Type() const {
        const auto sector = MakeBootSector(params);
        return fat::DecodeFatBootRecord(ByteView(sector)).layout.FatType;
    }
    // Fills a volume sector with its own number (u32 at every 4th byte).
    void Number(std::uint32_t volumeSector) {
        auto& s = disk->sector(std::uint64_t(start_) + volumeSector);
        for (std::size_t i = 0; i < 512; i += 4) putLE(s, i, volumeSector, 4);
    }
    static std::uint32_t NumberIn(std::span<const std::uint8_t> bytes, std::size_t at) {
        return ByteView(bytes).u32or0(at);
    }

private:
    std::uint32_t start_ = 0;
};

}  // namespace tarvik::test
