// tarvik-cli ntfs-scan: the deleted files of an NTFS volume, as the NTFS window lists them.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/JsonText.h"
#include "cli/NtfsScanRunner.h"
#include "cli/Output.h"
#include "cli/SourceCheck.h"

#include "ntfs/FileTime.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace tarvik::cli {

namespace {

// "0x" and the position in upper-case hexadecimal, at least two digits, as
// ntfs::PositionCaption writes it, appended without a string of its own.
void appendPosition(std::string& out, std::uint64_t position) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char digits[18];
    char* at = digits + sizeof digits;
    do {
        *--at = kHex[position & 0x0F];
        position >>= 4;
    } while (position != 0);
    if (digits + sizeof digits - at < 2) *--at = '0';
    *--at = 'x';
    *--at = '0';
    out.append(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

// What is the same for many rows of a list, worked out once: the path of each folder,
// and the type name of each extension.
class RowCache {
public:
    // "a/b/": the folder path of a file whose folder is `parent`, final when asked for (the
    // scan hands on a file once its path can no longer change), so it is kept.
    const std::string& FolderPath(std::uint64_t parent, const ntfs::FolderTable& folders) {
        auto found = paths_.find(parent);
        if (found == paths_.end()) found = paths_.emplace(parent, ntfs::JoinPath(folders.PathOf(parent), "")).first;
        return found->second;
    }
    // The command line sets no desktop lookup of type names, so a name's type name follows
    // from the text after its last dot alone.
    const std::string& TypeName(const std::string& name) {
        const auto dot = name.rfind('.');
        const std::string_view tail = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
        if (auto found = types_.find(tail); found != types_.end()) return found->second;
        scratch_ = TypeNameOf(name, false);
        // A list of many different endings is not kept whole: it would grow with the list.
        if (types_.size() >= kMostTypes) return scratch_;
        return types_.emplace(std::string(tail), scratch_).first->second;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    static constexpr std::size_t kMostTypes = 4096;
    std::unordered_map<std::uint64_t, std::string> paths_;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> types_;
    std::string scratch_;
};

// A time in ISO 8601 UTC as a JSON string, or null for no date.
void appendIsoOrNull(std::string& out, std::uint64_t fileTime) {
    char text[ntfs::kIsoUtcLength];
    if (!ntfs::WriteFileTimeIsoUtc(fileTime, text)) {
        out += "null";
        return;
    }
    out += '"';
    out.append(text, sizeof text);
    out += '"';
}

void printJson(const ntfs::FoundFile& f, const ntfs::FolderTable& folders, RowCache& cache, std::string& path,
               std::string& out) {
    JsonObjectText line(out);
    line.Num("position", f.position).Key("position_text");
    out += '"';
    appendPosition(out, f.position);
    out += '"';
    path = cache.FolderPath(f.parent, folders);
    path += f.name;
    line.Num("record", f.record)
        .Str("name", f.name)
        .Str("path", path)
        .Str("extension", f.type)
        // A stream's type is that of its own name ("Zone.Identifier"), not the file's.
        .Str("type_name", cache.TypeName(f.stream ? f.stream->name : f.name))
        .Num("size", f.size)
        .Key("created");
    appendIsoOrNull(out, f.created);
    line.Key("modified");
    appendIsoOrNull(out, f.modified);
    line.Bool("recoverable", f.recoverable);
    line.Key("reason");
    f.recoverable ? void(out += "null") : AppendJsonString(out, f.reason);
    // Only a named stream's row has these: a file's row stays as it always was.
    if (f.stream)
        line.Str("stream", f.stream->name).Num("attribute_id", f.stream->attributeId).Str("save_name", f.stream->saveName);
    line.End();
    out += '\n';
}

// "2004-05-06 12:54:56" (UTC); "-" for no date, so that every line has its six fields.
void appendDateColumn(std::string& out, std::uint64_t fileTime) {
    char text[ntfs::kIsoUtcLength];
    if (!ntfs::WriteFileTimeIsoUtc(fileTime, text)) {
        out += '-';
        return;
    }
    text[10] = ' ';
    out.append(text, sizeof text - 1);  // without the Z: the list says once that its times are UTC
}

void printRow(const ntfs::FoundFile& f, std::string& out) {
    appendPosition(out, f.position);
    out += '\t';
    AppendPrintableText(out, f.name);
    out += '\t';
    AppendPrintableText(out, f.type);
    out += '\t';
    AppendJsonNumber(out, f.size);
    out += '\t';
    appendDateColumn(out, f.created);
    out += '\t';
    appendDateColumn(out, f.modified);
    out += '\n';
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
    // A header for a person at a terminal; a pipe gets the rows alone.
    std::string out;
    if (!options.json && ::isatty(STDOUT_FILENO) == 1)
        out += "POSITION\tNAME\tEXTENSION\tSIZE\tCREATED (UTC)\tMODIFIED (UTC)\n";
    // Each row is printed as the scan finds it (JSON rows once their folder path is final),
    // one write per 64 KiB rather than one per field: the list can have a million lines.
    std::uint64_t streams = 0;
    RowCache cache;
    std::string path;
    const FoundRow row = [&](const ntfs::FoundFile& file, const ntfs::FolderTable& folders) {
        if (file.stream) ++streams;
        options.json ? printJson(file, folders, cache, path, out) : printRow(file, out);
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
    return {command, [options] { return runNtfsScan(*options); }};
}

}  // namespace tarvik::cli
