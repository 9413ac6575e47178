// tarvik-cli: the recovery engine without a window. Each subcommand adds its own options
// (cli/CommandLine.h); this file adds the program's, and runs the subcommand named.
#include "cli/CliReadErrorPrompt.h"
#include "cli/CommandLine.h"
#include "cli/NearestName.h"
#include "ports/EngineContext.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>

namespace {

using namespace tarvik::cli;

// Printed at the head of the program's help, including the help that the help subcommand prints.
constexpr const char* kAbout =
    "Tarvik data recovery, command line. Sources are only ever read.\n"
    "An image may be raw, EWF (name the .E01; its other segments are found beside it) or split raw "
    "(name the first piece: .001, .000 or .aa).\n"
    "Text dates read YYYY-MM-DD HH:MM:SS; JSON times are ISO 8601, with Z where the disk stores UTC "
    "(NTFS) and without a zone where it stores wall-clock time (FAT).";

// Every registered subcommand by name, help included, since the filter accepts each one. The
// first-word check and the help topic check both match against this list.
std::vector<std::string> subcommandNames(CLI::App& app) {
    std::vector<std::string> names;
    for (const auto* command : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(command->get_name());
    return names;
}

// A mistyped subcommand is named, with the nearest one.
int unknownCommand(const std::string& word, const std::vector<std::string>& names) {
    // NearestName may find nothing; then the message names only the mistyped word. The exit code
    // is the one main gives for any bad command line.
    const auto nearest = NearestName(word, names);
    std::cerr << "tarvik-cli: unknown subcommand '" << word << "'"
              << (nearest ? "; did you mean '" + *nearest + "'?" : std::string()) << " (tarvik-cli help lists them)\n";
    return exitBadSource;
}

// The first word that is neither an option nor its value, when it names no subcommand.
std::optional<std::string> unknownFirstWord(int argc, char** argv, const std::vector<std::string>& names) {
    // Skips words that start with '-', and skips the value of --read-errors when it is a separate
    // word. For 'tarvik-cli --read-errors ignore lsit', i=1 is the option, i becomes 2 so 'ignore'
    // is passed over, and 'lsit' is returned. The form --read-errors=ignore is one word, so the
    // dash rule skips it.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--read-errors") ++i;
        if (word.empty() || word[0] == '-') continue;
        if (std::find(names.begin(), names.end(), word) == names.end()) return word;
        // The first plain word names a subcommand, so the rest belongs to that subcommand and is
        // not checked here.
        break;
    }
    return std::nullopt;
}

Subcommand addHelpCommand(CLI::App& app) {
    // Held by a shared pointer because the option writes into it during parsing and the returned
    // callback reads it afterwards, once this function has returned.
    auto topic = std::make_shared<std::string>();
    auto* command = app.add_subcommand("help", "Show the help of tarvik-cli, or of one subcommand");
    command->add_option("SUBCOMMAND", *topic, "The subcommand to explain");
    // app is captured by reference; it lives in main for the whole run.
    return {command, [&app, topic](tarvik::EngineContext&) {
                if (topic->empty()) {
                    // App::help() would explain the subcommand parsed last: "help" itself.
                    std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
                    return int(exitOk);
                }
                const auto names = subcommandNames(app);
                // An unknown topic is reported just like a mistyped subcommand, with the nearest
                // name.
                if (std::find(names.begin(), names.end(), *topic) == names.end()) return unknownCommand(*topic, names);
                std::cout << app.get_subcommand(*topic)->help(app.get_name());
                return int(exitOk);
            }};
}

// In the order the help lists them.
std::vector<Subcommand> addSubcommands(CLI::App& app) {
    return {addHelpCommand(app),     AddProbeCommand(app),   AddNtfsScanCommand(app), AddNtfsRecoverCommand(app),
            AddDevicesCommand(app),  AddDrivesCommand(app),  AddFindDrivesCommand(app), AddSysinfoCommand(app),
            AddListCommand(app),     AddSaveCommand(app),    AddCatCommand(app),     AddFindCommand(app),
            AddLostCommand(app),     AddAnalyseCommand(app)};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{kAbout, "tarvik-cli"};
    app.set_version_flag("--version", std::string("tarvik-cli ") + TARVIK_VERSION);
    app.require_subcommand(1);
    // Options of the program (--read-errors) are taken after the subcommand's name as well.
    app.fallthrough();
    // Stays empty when the option is not given, which keeps the default-constructed policy below.
    std::string readErrors;
    app.add_option("--read-errors", readErrors,
                   "What a failed sector read does when no terminal can be asked: abort, ignore or retry=N "
                   "(default abort; when given, it is followed without asking)");
    const std::vector<Subcommand> subcommands = addSubcommands(app);

    const auto names = subcommandNames(app);
    // Checked on the raw arguments before parsing, so a mistyped subcommand gets the nearest name
    // as a suggestion.
    if (const auto word = unknownFirstWord(argc, argv, names)) return unknownCommand(*word, names);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI::App::exit prints the message and returns 0 for --help and --version, so those end
        // successfully; any other parse error exits with exitBadSource.
        return app.exit(e) == 0 ? exitOk : exitBadSource;
    }
    tarvik::ReadErrorPolicy policy;
    std::string policyError;
    if (!readErrors.empty() && !tarvik::ParseReadErrorPolicy(readErrors, policy, &policyError)) {
        std::cerr << "tarvik-cli: " << policyError << "\n";
        return exitBadSource;
    }
    // prompt and engine are locals of main, so the Prompt pointer stays valid while the subcommand
    // runs.
    CliReadErrorPrompt prompt(policy);
    tarvik::EngineContext engine;
    engine.Prompt = &prompt;
    // A subcommand's App converts to true once it was parsed; the first such one runs, and its
    // result is the exit code.
    for (const auto& subcommand : subcommands)
        if (*subcommand.command) return subcommand.run(engine);
    return exitBadSource;
}
