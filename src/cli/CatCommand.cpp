// tarvik-cli cat: one file's bytes on standard output through TFATStream, or as a hex dump.
// Deleted files are read from consecutive clusters unless --fat-mode says otherwise.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExfatCommands.h"
#include "cli/FatSource.h"
#include "cli/Interrupt.h"

#include "fat/FatStream.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"

#include <cstdio>
#include <iostream>
#include <vector>

namespace tarvik::cli {

namespace {

// One read of the chain at most (64 KiB): the kernel copies each read into a buffer that
// stays in the processor's cache, which measured three times faster than a 1 MiB buffer.
constexpr std::size_t kChunk = 1 << 16;

// "00000010  6c 69 6e 65 20 31 0a ...  |line 1.|"
void hexLines(std::FILE* out, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // Sixteen bytes per line, with an extra gap after the eighth. A short last line is padded so
    // that its character column lines up with the lines above.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        // The offset is that of the whole file, since runCat passes the bytes already written; it
        // takes at least eight hex digits.
        std::fprintf(out, "%08llx ", static_cast<unsigned long long>(offset + at));
        for (std::size_t i = 0; i < 16; ++i) {
            if (i == 8) std::fputc(' ', out);
            if (i < n)
                std::fprintf(out, " %02x", bytes[at + i]);
            else
                std::fputs("   ", out);
        }
        std::fputs("  |", out);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t c = bytes[at + i];
            // Only printable ASCII is shown; every other byte prints as a dot.
            std::fputc(c >= 0x20 && c < 0x7F ? c : '.', out);
        }
        std::fputs("|\n", out);
    }
}

}  // namespace

// Opens the source and hands exFAT to CatExfat. On FAT it finds the item by its path and streams
// the file's Size bytes in 64 KiB reads. It returns 1 when the file is missing, cut short or
// partly unreadable, or when writing fails; 2 when the source or tree cannot be used; 130 when
// interrupted.
int runCat(const CatOptions& options, EngineContext& engine) {
    // Each piece goes out in one write: through the stream's small buffer a 64 KiB piece took
    // two, the first of them a copy of its head.
    if (!options.hex) std::setvbuf(stdout, nullptr, _IONBF, 0);
    StderrMessages messages;
    messages.source = options.from.source;
    const ScopedPort<UserDialogs> installedDialogs(engine.Dialogs, &messages);
    // Counts the read failures met along the way; at the end they turn an otherwise clean run into
    // exit code 1.
    ReadFailureCounter readFailures(engine);
    FatSource source(engine);
    // The exit code of a failed open comes from the source itself.
    if (!OpenCommandSource("cat", options.from, source, readFailures)) return source.openFailure;
    if (source.exfat)
        return CatExfat(options, source, [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
            if (options.hex) {
                hexLines(stdout, offset, bytes);
                return true;
            }
            if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
            std::cerr << "tarvik-cli: cannot write to standard output\n";
            return false;
        });
    std::string error;
    TFATdrive& drive = *source.drive;
    const auto located = SplitTreePath(options.path, DefaultTree(options.deleted, options.from.lost.run));
    // A tree with nothing in it ends the command with code 2 before any path is looked up.
    if (const std::string notice = EmptyTreeNotice(located.top, options.from.lost.run); !notice.empty()) {
        std::cerr << "tarvik-cli cat: " << options.path << ": " << notice << "\n";
        return exitBadSource;
    }
    TItem* item = FindItemByPath(drive, located.top, located.rest, DeletedView(located.top, options.deleted), &error);
    auto* file = FatFileOf(item);
    if (!file) {
        // An item that was found but is no file (a folder) is named as such; otherwise the
        // lookup's error is printed.
        std::cerr << "tarvik-cli: " << options.from.source << ": " << (item ? options.path + " is not a file" : error)
                  << "\n";
        // Sectors left unread during the lookup are still reported, even though the file is not
        // read.
        ReportUnreadSectors("cat", source, options.from.source);
        return exitSomeFailed;
    }
    // --fat-mode wins. Without it, deleted files follow consecutive clusters and live files the
    // drive's own FAT mode.
    const TFatMode fatMode = options.from.FatModeGiven().value_or(
        (file->ItemFlags & kItemDeleted) ? TFatMode::Consecutive() : drive.FatMode);
    TFATStream stream(drive, fatMode, file->Size, file->FirstCluster);
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t done = 0;
    int code = exitOk;
    interruptFlag();
    while (done < file->Size) {
        // Output written so far is flushed, and the unread-sector report is skipped.
        if (interruptFlag().load()) {
            std::fflush(stdout);
            return exitInterrupted;
        }
        const std::uint32_t got = stream.Read(buffer);
        // Zero bytes before Size is reached end the read. CutShort tells a chain cut off for a
        // known reason, which is printed, from data that could not be read.
        if (got == 0) {
            const ChainCut cut = stream.CutShort();
            std::cerr << "tarvik-cli: " << options.from.source << ": " << options.path
                      << (cut != ChainCut::None ? ": cut short after byte " : ": could not read past byte ") << done
                      << " of " << file->Size << (cut != ChainCut::None ? ": " + stream.CutReason() : std::string())
                      << "\n";
            code = exitSomeFailed;
            break;
        }
        const std::span<const std::uint8_t> bytes(buffer.data(), got);
        // The hex dump gets the file offset of this piece, so its addresses run on across pieces.
        if (options.hex)
            hexLines(stdout, done, bytes);
        else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            std::cerr << "tarvik-cli: cannot write to standard output\n";
            code = exitSomeFailed;
            break;
        }
        done += got;
    }
    std::fflush(stdout);
    if (ReportUnreadSectors("cat", source, options.from.source)) code = exitSomeFailed;
    // Read failures only lower a clean result; an earlier 1 stays.
    if (readFailures.failures > 0 && code == exitOk) code = exitSomeFailed;
    return code;
}

Subcommand AddCatCommand(CLI::App& app) {
    auto options = std::make_shared<CatOptions>();
    auto* command = AddCommand(app, "cat", "Write a file of a FAT drive to standard output");
    AddFatSourceOptions(command, options->from, true);
    // PATH is positional and required; its first part names the tree (Root, Deleted or Lost).
    Required(AddOption(command, "PATH", options->path, "File below Root (or Deleted, Lost), like Docs/README.TXT"));
    AddFlag(command, "--deleted", options->deleted,
            "The path is below the Deleted tree; with --lost, a deleted item of a lost folder");
    AddLostSearchOptions(command, options->from.lost, true);
    AddFlag(command, "--hex", options->hex, "A hex dump instead of the bytes");
    return {command, [options](EngineContext& engine) { return runCat(*options, engine); }};
}

}  // namespace tarvik::cli
