// The conventions every tarvik-cli subcommand keeps, on images made by the real tools: the
// text and JSON output of each command against its golden file (tests/golden/COMMAND.txt;
// TARVIK_UPDATE_GOLDEN=1 rewrites them, to be read in the diff before they are committed),
// one key style in all JSON, the refusals and their exit codes, and that a file the user
// already has survives a recovery into its folder.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// Paths of this run and the times and serial numbers the tools give each new image are
// replaced by fixed words, so that a golden file says only what the program decides.
std::string normalised(std::string text, const std::vector<std::pair<std::string, std::string>>& paths) {
    for (const auto& [path, word] : paths)
        for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + word.size()))
            text.replace(at, path.size(), word);
    text = std::regex_replace(text, std::regex(R"(\d{4}-\d\d-\d\d([ T])\d\d:\d\d:\d\d)"), "YYYY-MM-DD$1hh:mm:ss");
    text = std::regex_replace(text, std::regex(R"(SN [0-9A-F]{4}-[0-9A-F]{4}|SN [0-9A-F]{8,16})"), "SN <serial>");
    text = std::regex_replace(text, std::regex(R"("serial":"[0-9A-F-]+")"), R"("serial":"<serial>")");
    return text;
}

struct Run {
    std::vector<std::string> args;  // IMAGE and OUT stand for the image and a fresh folder
};

// Runs each command line and writes what it printed, as the golden file holds it.
std::string transcript(const fs::path& image, const std::vector<Run>& runs,
                       std::vector<nlohmann::json>* jsonSeen = nullptr) {
    std::string text;
    for (const Run& run : runs) {
        TempDir out;
        std::vector<std::string> args;
        std::string shown = "$ tarvik-cli";
        for (const auto& a : run.args) {
            args.push_back(a == "IMAGE" ? image.string() : a == "OUT" ? (out / "out").string() : a);
            shown += " " + a;
        }
        const auto r = runCli(args);
        const std::vector<std::pair<std::string, std::string>> paths = {{(out / "out").string(), "OUT"},
                                                                        {image.string(), "IMAGE"}};
        text += shown + "\n" + normalised(r.out, paths);
        if (!r.err.empty()) text += "[stderr]\n" + normalised(r.err, paths);
        text += "[exit " + std::to_string(r.exitCode) + "]\n\n";
        if (jsonSeen && std::find(run.args.begin(), run.args.end(), "--json") != run.args.end())
            for (auto& line : jsonLines(r.out)) jsonSeen->push_back(std::move(line));
    }
    return text;
}

void expectGolden(const std::string& command, const std::string& actual) {
    const fs::path golden = fs::path(TARVIK_SOURCE_DIR) / "tests" / "golden" / (command + ".txt");
    if (const char* update = std::getenv("TARVIK_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden << " is missing; TARVIK_UPDATE_GOLDEN=1 writes it";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "golden " << golden << " differs; TARVIK_UPDATE_GOLDEN=1 rewrites it";
}

// snake_case: lower-case words joined by "_", nested objects included.
void expectSnakeCaseKeys(const nlohmann::json& value, const std::string& where) {
    static const std::regex snake(R"([a-z][a-z0-9]*(_[a-z0-9]+)*)");
    if (!value.is_object()) return;
    for (const auto& [key, inner] : value.items()) {
        EXPECT_TRUE(std::regex_match(key, snake)) << where << ": key " << key;
        expectSnakeCaseKeys(inner, where);
    }
}

fs::path fixtureOrSkip(const std::string& name, std::string* why) { return fixtureImage(name, why); }

#define NEED_FIXTURE(var, name)                      \
    std::string var##Why;                            \
    const fs::path var = fixtureOrSkip(name, &var##Why); \
    if (var.empty()) GTEST_SKIP() << var##Why;

// Every command's text and JSON on the FAT folders disk and the disk with FAT and NTFS.
TEST(CliGolden, FatCommands) {
    NEED_FIXTURE(folders, "fat-folders");
    NEED_FIXTURE(mixed, "disk-mbr-fat-ntfs");
    std::vector<nlohmann::json> json;
    expectGolden("ls", transcript(folders, {{{"ls", "IMAGE"}},
                                             {{"ls", "IMAGE", "-r", "--json"}},
                                             {{"ls", "IMAGE", "--deleted", "-r"}},
                                             {{"ls", "IMAGE", "Deleted/Trash", "--json"}},
                                             {{"ls", "IMAGE", "--drive", "1", "-r"}}},
                                  &json));
    expectGolden("find", transcript(folders, {{{"find", "IMAGE", "*.txt"}}, {{"find", "IMAGE", "notes", "--json"}}}, &json));
    expectGolden("cat", transcript(folders, {{{"cat", "IMAGE", "Root/Docs/Old/notes.txt"}},
                                              {{"cat", "IMAGE", "--hex", "Deleted/deleted-contiguous.txt"}}}));
    expectGolden("save", transcript(folders, {{{"save", "IMAGE", "--out", "OUT", "Docs"}},
                                               {{"save", "IMAGE", "--out", "OUT", "--json", "Deleted/Trash"}}},
                                     &json));
    expectGolden("drives", transcript(mixed, {{{"drives", "IMAGE"}}, {{"drives", "IMAGE", "--json"}}}, &json));
    expectGolden("probe", transcript(mixed, {{{"probe", "IMAGE"}}, {{"probe", "IMAGE", "--json"}}}, &json));
    std::string quickWhy;
    const fs::path quick = fixtureImage("fat16-quick-formatted", &quickWhy);
    if (!quick.empty())
        expectGolden("lost", transcript(quick, {{{"lost", "IMAGE"}}, {{"lost", "IMAGE", "--json", "--estimate-sizes"}}}, &json));
    ASSERT_FALSE(json.empty());
    for (const auto& line : json) expectSnakeCaseKeys(line, line.dump());
}

TEST(CliGolden, Devices) {
    NEED_FIXTURE(mixed, "disk-mbr-fat-ntfs");
    // The machine's own disks come first and differ between machines: only the attached
    // image's rows are kept, without the numbers and letters that follow from the others.
    const auto r = runCli({"devices", "--json", mixed.string()});
    std::string text = "$ tarvik-cli devices --json IMAGE (the image's rows; index, name and drive letter left out)\n";
    for (auto line : jsonLines(r.out)) {
        expectSnakeCaseKeys(line, line.dump());
        if (line["source"] != mixed.string()) continue;
        for (const char* key : {"index", "name", "drive", "drive_number"}) line.erase(key);
        line["source"] = "IMAGE";
        text += line.dump() + "\n";
    }
    text += "[exit " + std::to_string(r.exitCode) + "]\n";
    expectGolden("devices", text);
}

TEST(CliGolden, NtfsCommands) {
    NEED_FIXTURE(mixed, "disk-mbr-fat-ntfs");
    std::vector<nlohmann::json> json;
    std::string scan = transcript(mixed, {{{"ntfs-scan", "IMAGE"}}, {{"ntfs-scan", "IMAGE", "--drive", "0", "--json"}}}, &json);
    std::string recover = transcript(mixed, {{{"ntfs-recover", "IMAGE", "--out", "OUT"}}});
    std::string deletedWhy;
    const fs::path deleted = fixtureImage("ntfs-deleted-files", &deletedWhy);
    if (!deleted.empty()) {
        scan += transcript(deleted, {{{"ntfs-scan", "IMAGE"}}, {{"ntfs-scan", "IMAGE", "--json"}}}, &json);
        recover += transcript(deleted, {{{"ntfs-recover", "IMAGE", "--out", "OUT"}},
                                        {{"ntfs-recover", "IMAGE", "--out", "OUT", "--as-index", "--json"}}},
                              &json);
        expectGolden("ntfs-scan", scan);
        expectGolden("ntfs-recover", recover);
    }
    for (const auto& line : json) expectSnakeCaseKeys(line, line.dump());
    if (deleted.empty()) GTEST_SKIP() << "golden files need the deleted-files volume: " << deletedWhy;
}

// Commands meant for another file system, trees not built yet, mistyped names and the
// help: what each says, and its exit code.
TEST(CliRefusals, SayWhatWasFoundAndExitTwo) {
    NEED_FIXTURE(folders, "fat-folders");
    NEED_FIXTURE(ntfs, "ntfs-empty-labelled");
    NEED_FIXTURE(mixed, "disk-mbr-fat-ntfs");
    const std::string f = folders.string(), n = ntfs.string(), m = mixed.string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string saysOnStderr;  // "" for none expected
        std::string saysOnStdout;
    };
    const Case cases[] = {
        {{"ls", n}, 2, "NTFS volume: use ntfs-scan", ""},
        {{"find", n, "*"}, 2, "NTFS volume: use ntfs-scan", ""},
        {{"cat", n, "X"}, 2, "NTFS volume: use ntfs-scan", ""},
        {{"save", n, "--all", "--out", "/nonexistent/never-made"}, 2, "NTFS volume: use ntfs-scan", ""},
        {{"drives", n}, 2, "NTFS volume: use ntfs-scan", ""},
        {{"ntfs-scan", f}, 2, "partitioned disk without an NTFS volume (partitions: FAT16, FAT32): use drives and ls", ""},
        {{"ntfs-scan", m, "--drive", "1"}, 2, "there is no NTFS volume 1 (the source has 1, numbered from 0)", ""},
        {{"ls", f, "Lost"}, 2, "the Lost folder is filled by the lost-data search: add --lost to run it first", ""},
        {{"lost", f, "--clusters", "0:9"}, 2, "--clusters 0:9: the source has clusters 2 to ", ""},
        {{"lost", f, "--clusters", "9:3"}, 2, "--clusters 9:3: expected FIRST:LAST, FIRST <= LAST", ""},
        {{"ls", f, "--clusters", "2:9"}, 2, "--clusters requires --lost", ""},
        {{"cat", f, "Searched/notes.txt"}, 2, "use the path that find prints", ""},
        {{"find", f, "notes"}, 0, "add --lost to run it first; Deleted and Root are searched", "Root/Docs/Old/notes.txt\n"},
        {{"lss", f}, 2, "unknown subcommand 'lss'; did you mean 'ls'?", ""},
        {{"help", "lss"}, 2, "unknown subcommand 'lss'; did you mean 'ls'?", ""},
        {{"help"}, 0, "", "ntfs-recover"},
        {{"help", "save"}, 0, "", "--overwrite"},
        {{"save", "--help"}, 0, "", "  --no-folder-search  "},
        {{"ntfs-recover", "--help"}, 0, "", "  --no-keep-times  "},
        {{"--read-errors", "ignore", "ls", f, "Docs/Old"}, 0, "", "notes.txt"},
        {{"ls", f, "Docs/Old", "--read-errors", "ignore"}, 0, "", "notes.txt"},
        {{"ls", f, "Docs/Old", "--read-errors", "sometimes"}, 2, "sometimes", ""},
        {{"ls", f, "--drive", "-1"}, 2, "--drive: must be a whole number from 0 on, not -1", ""},
        {{"save", f, "--all", "--out", f + "/below-a-file"}, 2, "cannot save there: cannot make the folder (Not a directory)", ""},
        {{"save", f, "--all", "--out", f}, 2, "cannot save there: not a folder", ""},
        {{"ntfs-scan", n, "--drive", "x"}, 2, "--drive: must be a whole number from 0 on, not x", ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (!c.saysOnStderr.empty()) {
            EXPECT_NE(r.err.find(c.saysOnStderr), std::string::npos) << r.err;
        }
        if (!c.saysOnStdout.empty()) {
            EXPECT_NE(r.out.find(c.saysOnStdout), std::string::npos) << r.out;
        }
    }
    EXPECT_FALSE(fs::exists("/nonexistent/never-made"));
}

// Every file path that find and ls print is taken back by cat (and save): the tree name at
// its start picks Root or Deleted.
TEST(CliPaths, PrintedPathsAreAcceptedBack) {
    NEED_FIXTURE(folders, "fat-folders");
    const std::string image = folders.string();
    std::vector<std::pair<std::string, std::uint64_t>> files;  // path, size
    for (const auto& hit : jsonLines(runCli({"find", image, "*", "--json"}).out))
        if (hit["kind"] == "file") files.emplace_back(hit["path"], hit["size"]);
    for (const auto& row : jsonLines(runCli({"ls", image, "Deleted/Trash", "-r", "--json"}).out))
        if (row["kind"] == "file") files.emplace_back(row["path"], row["size"]);
    ASSERT_GT(files.size(), 10u);
    for (const auto& [path, size] : files) {
        const auto r = runCli({"cat", image, path});
        EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err;
        EXPECT_EQ(r.out.size(), size) << path;
    }
    TempDir out;
    const auto saved = runCli({"save", image, "--out", out.path().string(), files.back().first});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
}

// A file the user already has in the output folder is kept (named on standard error, exit
// 1) unless --overwrite all says otherwise; without a terminal nobody is asked.
TEST(CliOverwrite, AnExistingFileSurvivesWithoutOverwriteAll) {
    NEED_FIXTURE(folders, "fat-folders");
    TempDir out;
    const std::string mine = "the user's own file\n";
    writeFile(out / "README.TXT", std::vector<std::uint8_t>(mine.begin(), mine.end()));
    const auto kept = [&] {
        const auto bytes = readFile(out / "README.TXT");
        return std::string(bytes.begin(), bytes.end()) == mine;
    };
    for (const std::vector<std::string>& how : {std::vector<std::string>{}, {"--overwrite", "never"}, {"--overwrite", "ask"}}) {
        std::vector<std::string> args{"save", folders.string(), "--out", out.path().string(), "Docs/README.TXT"};
        args.insert(args.end(), how.begin(), how.end());
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("skipped README.TXT: a file of this name exists"), std::string::npos) << r.err;
        EXPECT_TRUE(kept());
    }
    const auto all = runCli({"save", folders.string(), "--out", out.path().string(), "Docs/README.TXT", "--overwrite", "all"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_FALSE(kept());

    std::string why;
    const fs::path ntfs = fixtureImage("ntfs-deleted-files", &why);
    if (ntfs.empty()) GTEST_SKIP() << why;
    const auto listed = jsonLines(runCli({"ntfs-scan", "--json", ntfs.string()}).out);
    ASSERT_FALSE(listed.empty());
    const std::string name = listed.front()["name"].get<std::string>();
    TempDir recovered;
    writeFile(recovered / name, std::vector<std::uint8_t>(mine.begin(), mine.end()));
    const auto r = runCli({"ntfs-recover", ntfs.string(), "--out", recovered.path().string(), "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("skipped " + name), std::string::npos) << r.err;
    const auto bytes = readFile(recovered / name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), mine);
    const auto lines = jsonLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["result"], "summary");
    EXPECT_EQ(lines.back()["skipped"], 1);

    // On a terminal (script(1) gives one) the question is asked: "n" keeps the file, "y"
    // replaces it.
    if (toolOutput("command -v script").empty()) GTEST_SKIP() << "script (util-linux) is not installed";
    const std::string only = listed.front()["position_text"].get<std::string>();
    const auto onTerminal = [&](const std::string& answer) {
        return toolOutput("printf '" + answer + "\\n' | script -qec \"'" + std::string(TARVIK_CLI_PATH) +
                          "' ntfs-recover '" + ntfs.string() + "' --out '" + recovered.path().string() +
                          "' --only " + only + "\" /dev/null");
    };
    const std::string no = onTerminal("n");
    EXPECT_NE(no.find("Replace it?"), std::string::npos) << no;
    EXPECT_EQ(readFile(recovered / name), std::vector<std::uint8_t>(mine.begin(), mine.end()));
    onTerminal("y");
    EXPECT_NE(readFile(recovered / name), std::vector<std::uint8_t>(mine.begin(), mine.end()));

    writeFile(recovered / name, std::vector<std::uint8_t>(mine.begin(), mine.end()));
    const auto replaced = runCli({"ntfs-recover", ntfs.string(), "--out", recovered.path().string(), "--overwrite", "all"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_NE(readFile(recovered / name), std::vector<std::uint8_t>(mine.begin(), mine.end()));
}

// ls names its columns for a person at a terminal, as drives and ntfs-scan do; a pipe gets
// the rows alone.
TEST(CliOutput, LsHasAHeaderLineOnATerminalOnly) {
    NEED_FIXTURE(folders, "fat-folders");
    const std::string header = "      SIZE  MODIFIED               CLUSTER  CONDITION  NAME  [TYPE]";
    const auto piped = runCli({"ls", folders.string(), "Docs"});
    EXPECT_EQ(piped.out.find("CONDITION"), std::string::npos) << piped.out;
    if (toolOutput("command -v script").empty()) GTEST_SKIP() << "script (util-linux) is not installed";
    const std::string shown = toolOutput("script -qec \"'" + std::string(TARVIK_CLI_PATH) + "' ls '" + folders.string() +
                                         "' Docs\" /dev/null");
    EXPECT_EQ(shown.rfind(header, 0), 0u) << shown;
    EXPECT_NE(shown.find("README.TXT"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tarvik::test
