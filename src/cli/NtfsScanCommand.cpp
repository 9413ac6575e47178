// tarvik-cli ntfs-scan: the deleted files of an NTFS volume, as the NTFS window lists them.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/JsonText.h"
#include "cli/NtfsScanRunner.h"
#include "cli/Output.h"
#include "cli/SourceCheck.h"
#include "ports/EngineContext.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

namespace {

void printJson(const ntfs::FoundFile& f, const ntfs::FolderTable& folders, std::string& out) {
    JsonObjectText line(out);
    line.Num("position", f.position)
        .Str("position_text", ntfs::PositionCaption(f.position))
        .Num("record", f.record)
        .Str("name", f.name)
        .Str("path", ntfs::JoinPath(folders.PathOf(f.parent), f.name))
        .Str("extension", f.type)
        // A stream's type is that of its own name ("Zone.Identifier"), not the file's.
        .Str("type_name", TypeNameOf(f.stream ? f.stream->name : f.name, false))
        .Num("size", f.size)
        .StrOrNull("created", NtfsDateIso(f.created))
        .StrOrNull("modified", NtfsDateIso(f.modified))
        .Bool("recoverable", f.recoverable);
    line.Key("reason");
    f.recoverable ? void(out += "null") : AppendJsonString(out, f.reason);
    // Only a named stream's row has these: a file's row stays as it always was.
    if (f.stream)
        line.Str("stream", f.stream->name).Num("attribute_id", f.stream->attributeId).Str("save_name", f.stream->saveName);
    line.End();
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

int runNtfsScan(const NtfsScanOptions& options, EngineContext& engine) {
    int searchExit = exitOk;
    auto source = OpenNtfsVolume(engine, "ntfs-scan", options.source, options.drive, options.findDrives, &searchExit);
    if (!source) return searchExit == exitInterrupted ? exitInterrupted : exitBadSource;
    // A header for a person at a terminal; a pipe gets the rows alone.
    std::string out;
    if (!options.json && ::isatty(STDOUT_FILENO) == 1)
        out += "POSITION\tNAME\tEXTENSION\tSIZE\tCREATED (UTC)\tMODIFIED (UTC)\n";
    // Each row is printed as the scan finds it (JSON rows once their folder path is final),
    // one write per 64 KiB rather than one per field: the list can have a million lines.
    std::uint64_t streams = 0;
    const FoundRow row = [&](const ntfs::FoundFile& file, const ntfs::FolderTable& folders) {
        if (file.stream) ++streams;
        options.json ? printJson(file, folders, out) : printRow(file, out);
        if (out.size() >= (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    };
    const auto run = streamDeletedFiles(*source, interruptFlag(), options.json, row);
    if (run.result.loopRan) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        std::cerr << options.source << ": " << run.result.foundCount - streams << " deleted files; "
                  << (streams > 0 ? std::to_string(streams) + " named streams; " : std::string())
                  << run.facts.at(ntfs::ScanFact::DriveMFTRecordsCount) << "\n";
    }
    const int code = reportScanEnd("ntfs-scan", options.source, run);
    const bool incomplete = code == exitOk && warnIncompleteScan("ntfs-scan", options.source, run);
    return code == exitOk && (incomplete || searchExit != exitOk) ? exitSomeFailed : code;
}

Subcommand AddNtfsScanCommand(CLI::App& app) {
    auto options = std::make_shared<NtfsScanOptions>();
    auto* command = AddCommand(app, "ntfs-scan",
                               "List the deleted files of an NTFS volume, and their named streams as FILE:STREAM");
    AddSourceOption(command, options->source, kNtfsSourceText);
    AddDriveOption(command, options->drive, "The Nth NTFS volume of a partitioned source, from 0 (default 0)");
    AddJsonFlag(command, options->json, "One JSON object per line (times ISO 8601 in UTC, with Z)");
    AddFindNtfsVolumesOptions(command, options->findDrives);
    return {command, [options](EngineContext& engine) { return runNtfsScan(*options, engine); }};
}

}  // namespace tarvik::cli
