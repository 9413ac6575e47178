// tarvik-cli ntfs-scan: the deleted files of an NTFS volume, as the NTFS window lists them.
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/NtfsScanRunner.h"
#include "cli/Output.h"
#include "cli/SourceCheck.h"


#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

namespace {

void printJson(const ntfs::FoundFile& f, const ntfs::FolderTable& folders, std::string& out) {
    nlohmann::ordered_json line = {
        {"position", f.position},
        {"position_text", ntfs::PositionCaption(f.position)},
        {"record", f.record},
        {"name", f.name},
        {"path", ntfs::JoinPath(folders.PathOf(f.parent), f.name)},
        {"extension", f.type},
        // A stream's type is that of its own name ("Zone.Identifier"), not the file's.
        {"type_name", TypeNameOf(f.stream ? f.stream->name : f.name, false)},
        {"size", f.size},
        {"created", StringOrNull(NtfsDateIso(f.created))},
        {"modified", StringOrNull(NtfsDateIso(f.modified))},
        {"recoverable", f.recoverable},
        {"reason", f.recoverable ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.reason)}};
    // Only a named stream's row has these: a file's row stays as it always was.
    if (f.stream) {
        line["stream"] = f.stream->name;
        line["attribute_id"] = f.stream->attributeId;
        line["save_name"] = f.stream->saveName;
    }
    out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
}

// Empty date columns show "-", so that every line has its six fields.
std::string dateColumn(std::uint64_t fileTime) {
    const std::string text = NtfsDateText(fileTime);
    return text.empty() ? "-" : text;
}

void printRow(const ntfs::FoundFile& f, std::string& out) {
    out += ntfs::PositionCaption(f.position) + '\t' + PrintableText(f.name) + '\t' + PrintableText(f.type) + '\t' +
           std::to_string(f.size) + '\t' + dateColumn(f.created) + '\t' + dateColumn(f.modified) + '\n';
}

}  // namespace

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

bool warnIncompleteScan(const std::string& command, const std::string& path, const NtfsScanRun& run) {
    if (!run.result.readFromCopies.empty())
        std::cerr << "tarvik-cli " << command << ": " << path << ": " << run.result.readFromCopies << "\n";
    const std::string text = ntfs::IncompleteScanText(run.result);
    if (!text.empty()) std::cerr << "tarvik-cli " << command << ": " << path << ": " << text << "\n";
    return !text.empty();
}

int runNtfsScan(const NtfsScanOptions& options) {
    int searchExit = exitOk;
    auto source = OpenNtfsVolume("ntfs-scan", options.source, options.drive, options.findDrives, &searchExit);
    if (!source) return searchExit == exitInterrupted ? exitInterrupted : exitBadSource;
    const auto run = scanForDeletedFiles(*source, interruptFlag());
    if (run.result.loopRan) {
        // A header for a person at a terminal; a pipe gets the rows alone.
        std::string out;
        if (!options.json && ::isatty(STDOUT_FILENO) == 1)
            out += "POSITION\tNAME\tEXTENSION\tSIZE\tCREATED (UTC)\tMODIFIED (UTC)\n";
        // One write per 64 KiB rather than one per field: the list can have a million lines.
        for (const auto& file : run.files) {
            options.json ? printJson(file, run.result.folders, out) : printRow(file, out);
            if (out.size() >= (1 << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        const auto streams = std::count_if(run.files.begin(), run.files.end(), [](const auto& f) { return f.stream.has_value(); });
        std::cerr << options.source << ": " << run.files.size() - static_cast<std::size_t>(streams) << " deleted files; "
                  << (streams > 0 ? std::to_string(streams) + " named streams; " : std::string())
                  << run.facts.at(ntfs::ScanFact::DriveMFTRecordsCount) << "\n";
    }
    const int code = reportScanEnd("ntfs-scan", options.source, run);
    const bool incomplete = code == exitOk && warnIncompleteScan("ntfs-scan", options.source, run);
    return code == exitOk && (incomplete || searchExit != exitOk) ? exitSomeFailed : code;
}

}  // namespace tarvik::cli
