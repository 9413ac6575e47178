// tarvik-cli ntfs-scan: the deleted files of an NTFS volume, as the NTFS window lists them.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/JsonText.h"
#include "cli/NtfsScanRunner.h"
#include "cli/Output.h"
#include "cli/SourceCheck.h"
#include "ports/EngineContext.h"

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
    struct Folder {
        std::string path;   // "a/b/"
        std::string json;   // its JSON escapes, without quotes
        bool jsonOk = false;  // false when the path is not valid UTF-8 (the library replaces it whole)
    };
    // The folder of a file whose folder is `parent`; its path is final when asked for (the
    // scan hands on a file once its path can no longer change), so it is kept.
    const Folder& FolderOf(std::uint64_t parent, const ntfs::FolderTable& folders) {
        auto found = folders_.find(parent);
        if (found == folders_.end()) {
            Folder folder;
            folder.path = ntfs::JoinPath(folders.PathOf(parent), "");
            folder.jsonOk = AppendJsonStringBody(folder.json, folder.path);
            found = folders_.emplace(parent, std::move(folder)).first;
        }
        return found->second;
    }
    // The type name as a JSON string. The command line sets no desktop lookup of type names,
    // so a name's type name follows from the text after its last dot alone.
    const std::string& TypeNameJson(const std::string& name) {
        const auto dot = name.rfind('.');
        const std::string_view tail = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
        if (auto found = types_.find(tail); found != types_.end()) return found->second;
        scratch_.clear();
        AppendJsonString(scratch_, TypeNameOf(name, false));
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
    std::unordered_map<std::uint64_t, Folder> folders_;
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

// One row of JSON, keys and all, written with the fixed parts of the line as whole pieces:
// the same text as JsonObjectText would write, at a fraction of its appends per row.
void printJson(const ntfs::FoundFile& f, const ntfs::FolderTable& folders, RowCache& cache, std::string& path,
               std::string& out) {
    using namespace std::string_view_literals;
    out += "{\"position\":"sv;
    AppendJsonNumber(out, f.position);
    out += ",\"position_text\":\""sv;
    appendPosition(out, f.position);
    out += "\",\"record\":"sv;
    AppendJsonNumber(out, f.record);
    // The path's JSON is its folder's, kept, and the name's, written once for both keys.
    const RowCache::Folder& folder = cache.FolderOf(f.parent, folders);
    out += ",\"name\":\""sv;
    const std::size_t nameAt = out.size();
    if (folder.jsonOk && AppendJsonStringBody(out, f.name)) {
        const std::size_t nameLength = out.size() - nameAt;
        out.reserve(out.size() + folder.json.size() + nameLength + 16);  // no move while copying from itself
        out += "\",\"path\":\""sv;
        out += folder.json;
        out.append(out, nameAt, nameLength);
        out += '"';
    } else {
        out.resize(nameAt - 1);
        AppendJsonString(out, f.name);
        out += ",\"path\":"sv;
        path = folder.path;
        path += f.name;
        AppendJsonString(out, path);
    }
    out += ",\"extension\":"sv;
    AppendJsonString(out, f.type);
    out += ",\"type_name\":"sv;
    // A stream's type is that of its own name ("Zone.Identifier"), not the file's.
    out += cache.TypeNameJson(f.stream ? f.stream->name : f.name);
    out += ",\"size\":"sv;
    AppendJsonNumber(out, f.size);
    out += ",\"created\":"sv;
    appendIsoOrNull(out, f.created);
    out += ",\"modified\":"sv;
    appendIsoOrNull(out, f.modified);
    out += f.recoverable ? ",\"recoverable\":true,\"reason\":null"sv : ",\"recoverable\":false,\"reason\":"sv;
    if (!f.recoverable) AppendJsonString(out, f.reason);
    // Only a named stream's row has these: a file's row stays as it always was.
    if (f.stream) {
        out += ",\"stream\":"sv;
        AppendJsonString(out, f.stream->name);
        out += ",\"attribute_id\":"sv;
        AppendJsonNumber(out, f.stream->attributeId);
        out += ",\"save_name\":"sv;
        AppendJsonString(out, f.stream->saveName);
    }
    out += "}\n"sv;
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
    return {command, [options](EngineContext& engine) { return runNtfsScan(*options, engine); }};
}

}  // namespace tarvik::cli
