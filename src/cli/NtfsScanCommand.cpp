// tarvik-cli ntfs-scan: the deleted files of an NTFS volume, as the NTFS window lists them.
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/NtfsScanRunner.h"

#include "ntfs/FileTime.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace tarvik::cli {

namespace {

nlohmann::ordered_json isoOrNull(std::uint64_t fileTime) {
    const std::string text = ntfs::FileTimeIsoUtc(fileTime);
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

void printJson(const ntfs::FoundFile& f, const ntfs::FolderTable& folders, std::string& out) {
    const nlohmann::ordered_json line = {{"position", ntfs::PositionCaption(f.position)},
                                 {"record", f.record},
                                 {"name", f.name},
                                 {"path", ntfs::JoinPath(folders.PathOf(f.parent), f.name)},
                                 {"type", f.type},
                                 {"size", f.size},
                                 {"created", isoOrNull(f.created)},
                                 {"modified", isoOrNull(f.modified)},
                                 {"recoverable", f.recoverable},
                                 {"reason", f.recoverable ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.reason)}};
    out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
}

void printRow(const ntfs::FoundFile& f, std::string& out) {
    out += ntfs::PositionCaption(f.position) + '\t' + f.name + '\t' + f.type + '\t' + std::to_string(f.size) + '\t' +
           ntfs::FileTimeListText(f.created) + '\t' + ntfs::FileTimeListText(f.modified) + '\n';
}

}  // namespace

std::unique_ptr<platform::ByteSource> openNtfsSource(const std::string& command, const std::string& path) {
    std::string error;
    auto source = platform::openFileSource(path, &error);
    if (!source) std::cerr << "tarvik-cli " << command << ": " << error << "\n";
    return source;
}

int reportScanEnd(const std::string& command, const std::string& path, const NtfsScanRun& run) {
    if (!run.result.loopRan) {
        std::cerr << "tarvik-cli " << command << ": " << path << ": " << run.result.error << "\n";
        return exitBadSource;
    }
    if (run.result.stopped) {
        std::cerr << "tarvik-cli " << command << ": interrupted\n";
        return exitInterrupted;
    }
    return exitOk;
}

int runNtfsScan(const NtfsScanOptions& options) {
    auto source = openNtfsSource("ntfs-scan", options.source);
    if (!source) return exitBadSource;
    const auto run = scanForDeletedFiles(*source, interruptFlag());
    if (run.result.loopRan) {
        // One write per 64 KiB rather than one per field: the list can have a million lines.
        std::string out;
        for (const auto& file : run.files) {
            options.json ? printJson(file, run.result.folders, out) : printRow(file, out);
            if (out.size() >= (1 << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        std::cerr << options.source << ": " << run.files.size() << " deleted files; "
                  << run.facts.at(ntfs::ScanFact::DriveMFTRecordsCount) << "\n";
    }
    return reportScanEnd("ntfs-scan", options.source, run);
}

}  // namespace tarvik::cli
