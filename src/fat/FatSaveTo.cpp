// TFATFile::SaveTo: one file's bytes along its clusters into a new file of the target
// folder, in 64 KiB chunks, with progress and Cancel. A file that could not be read or
// written completely is removed again, so no truncated copy passes for the real thing.
#include "diskio/Helpers.h"
#include "fat/DisplayName.h"
#include "fat/EntryTimes.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "devices/Device.h"
#include "devices/DeviceList.h"
#include "platform/OutputFile.h"
#include "ports/EngineContext.h"
#include "ports/Progress.h"
#include "util/SafeFileName.h"

#include <vector>

namespace tarvik {

namespace {
constexpr std::uint32_t kCopyChunk = 65536;
constexpr std::int32_t kFilePathChars = 30;
}  // namespace

bool TFATFile::SaveTo(const std::string& Folder, TFatMode FatMode, Progress* Progress) {
    TFATdrive* drive = FatDrive();
    if (!drive) return false;
    const std::string name = DisplayName(*this);
    const std::string path = Folder + SafeFileName(name);
    TChainPosition chain;
    drive->InitChain(FirstCluster, Size, chain);
    if (Progress) {
        Progress->SetTexts("Saving files...", "File: " + ShortenPath(Folder + name, kFilePathChars), "", "", "");
        Progress->PumpMessages();
    }
    std::string error;
    auto out = platform::OutputFile::create(path, &error);
    const auto writeFailed = [&] {
        drive->LastSave.Problem = "could not write: " + error;
        drive->Context().ShowMessageBox(MessageKind::Warning, "Warning", "Could not write to destination file: " + path + "! (" + error + ")");
        if (Progress) Progress->RestartEstimate();
        return false;
    };
    if (!out) return writeFailed();
    std::vector<std::uint8_t> buffer(kCopyChunk);
    bool ok = true;
    bool written = true;
    // An empty file is saved as an empty file: there is nothing to read.
    while (chain.Position < Size) {
        std::uint32_t got = 0;
        ok = drive->ReadChain(chain, kCopyChunk, got, FatMode, buffer);
        if (Progress) {
            Progress->Step = got;
            Progress->StepIt();
        }
        if (!ok) {
            const std::string device = drive->Device ? DeviceMessageName(*drive->Device) : std::string();
            drive->LastSave.Problem = "could not read cluster chain from cluster " + std::to_string(FirstCluster);
            // The cluster and size alone do not tell the user which file it was.
            drive->Context().ShowMessageBox(MessageKind::Warning, "Warning",
                           "Could not read source file! (dev:" + device + ", cluster:" + std::to_string(FirstCluster) +
                               ", size: " + std::to_string(Size) + ") " + path + " was not saved.");
            if (Progress) Progress->RestartEstimate();
            break;
        }
        written = out->write(std::span<const std::uint8_t>(buffer.data(), got), &error);
        if (!written || got == 0 || (Progress && Progress->Cancelled())) break;
    }
    const bool cancelledNow = Progress && Progress->Cancelled();
    if (!ok || cancelledNow) {
        out->discard();
        return false;
    }
    if (drive->SaveKeepsTimes) out->setTimesAtClose(EntryFileTimes(Time, Date, AccessDate));
    if (!written || !out->close(&error)) {
        out->discard();
        return writeFailed();
    }
    // What the clusters hold is kept; the file counts as failed, for it is not whole.
    if (chain.CutShort()) {
        drive->LastSave.Problem = "cut short after " + std::to_string(chain.Position) + " of " + std::to_string(Size) +
                                  " bytes: " + ChainCutReason(chain) + drive->ChainCutPlace(chain, FatMode);
        drive->Context().ShowMessageBox(MessageKind::Warning, "Warning", "File " + path + " was " + drive->LastSave.Problem + ".");
        if (Progress) Progress->RestartEstimate();
        return false;
    }
    return true;
}

}  // namespace tarvik
