/*
 * Helpers for the tests' files and processes: unique scratch folders, fixture images built on
 * demand by shell scripts under a lock per image, byte hashes and tree comparisons, and runs of
 * the command-line tool with both streams captured to files. fixtureImage and runCli start their
 * child processes through spawnAndWait, while toolOutput goes through the shell with popen.
 * expectedVolume builds on fixtureImage and adds the list of deleted files that the fixture's
 * script keeps.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvik::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id plus a counter keeps folders apart both across parallel test programs and
    // within one program. remove_all first clears anything left over from an earlier run that had
    // the same id.
    path_ = fs::path(TARVIK_BINARY_DIR) / "tmp" /
            ("t" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

namespace {

// Runs a program without a shell; output goes to the given files.
int spawnAndWait(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so a child that reads it sees end of input at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks args[0] up on PATH, so "bash" needs no full path. The child gets this
    // process's environment.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus the signal number, as shells do. -1 means it
    // never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

fs::path fixtureImage(const std::string& name, std::string* why) {
    const fs::path script = fs::path(TARVIK_SOURCE_DIR) / "tests" / "fixtures" / (name + ".sh");
    const fs::path folder = fs::path(TARVIK_BINARY_DIR) / "fixtures";
    fs::create_directories(folder);
    const fs::path image = folder / (name + ".img");
    const fs::path skipNote = folder / (name + ".skipped");

    // One builder at a time per image: ctest runs tests in parallel.
    const std::string lockFile = (folder / (name + ".lock")).string();
    const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ::flock(lock, LOCK_EX);
    std::error_code ec;
    // Newer than its script and than the scripts that the script names (those it sources).
    bool fresh = fs::exists(image, ec) && fs::last_write_time(image, ec) >= fs::last_write_time(script, ec);
    if (fresh) {
        const std::string text = slurp(script);
        // Any other .sh file in the fixtures folder whose file name appears in the script's text
        // counts as a dependency. The image must be at least as new as each of them.
        for (const auto& helper : fs::directory_iterator(script.parent_path(), ec))
            if (helper.path().extension() == ".sh" && helper.path() != script &&
                text.find(helper.path().filename().string()) != std::string::npos)
                fresh = fresh && fs::last_write_time(image, ec) >= fs::last_write_time(helper.path(), ec);
    }
    fs::path result;
    if (fresh) {
        result = image;
    } else {
        const fs::path log = folder / (name + ".log");
        // The script writes to a .part file, which is renamed to the image only after a clean
        // exit. A failed build therefore never leaves an image that the freshness check above
        // would accept.
        const fs::path partial = folder / (name + ".img.part");
        fs::remove(partial, ec);
        // Both streams go to one log, and its text becomes the skip or failure reason.
        const int code = spawnAndWait({"bash", script.string(), partial.string()}, log.string(), log.string());
        if (code == 0 && fs::exists(partial, ec)) {
            fs::rename(partial, image, ec);
            result = image;
        } else if (why) {
            const std::string text = slurp(log);
            *why = code == 77 ? "fixture " + name + " cannot be made here: " + text
                              : "fixture " + name + " failed (exit " + std::to_string(code) + "): " + text;
        }
        // After exit code 77 the partial output is removed. After any other failure it stays
        // beside the log.
        if (code == 77) fs::remove(partial, ec);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return result;
}

std::uint64_t fileHash(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::uint64_t h = 1469598103934665603ull;
    char buffer[1 << 16];
    // The gcount test lets the last short chunk through, because read reports failure on it even
    // though bytes arrived. A file that cannot be opened hashes to the starting constant alone.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 1099511628211ull;
        }
    }
    return h;
}

std::vector<std::uint8_t> readFile(const fs::path& file) {
    const std::string text = slurp(file);
    return {text.begin(), text.end()};
}

void writeFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CommandResult runCli(const std::vector<std::string>& arguments) {
    static std::atomic<int> counter{0};
    const fs::path folder = fs::path(TARVIK_BINARY_DIR) / "tmp";
    fs::create_directories(folder);
    // Output files are named by process id and counter so concurrent runs never share them. They
    // are deleted once read back.
    const std::string stem = (folder / ("cli" + std::to_string(::getpid()) + "-" + std::to_string(counter++))).string();
    std::vector<std::string> argv{TARVIK_CLI_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CommandResult r;
    r.exitCode = spawnAndWait(argv, stem + ".out", stem + ".err");
    r.out = slurp(stem + ".out");
    r.err = slurp(stem + ".err");
    fs::remove(stem + ".out");
    fs::remove(stem + ".err");
    return r;
}

bool runningAsRoot() { return ::geteuid() == 0; }

std::string toolOutput(const std::string& command, int* exitCode) {
    std::string out;
    if (exitCode) *exitCode = -1;
    // The command runs through the shell with standard error dropped. exitCode stays -1 when popen
    // fails.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    const int status = ::pclose(pipe);
    // A normal exit gives the process's exit code. Anything else, such as a signal, gives -1.
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string toolLine(const std::string& command, int* exitCode) {
    std::string out = toolOutput(command, exitCode);
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    return out;
}

ExpectedVolume expectedVolume(const std::string& fixture, std::string* why) {
    ExpectedVolume v;
    v.image = fixtureImage(fixture, why);
    // Without an image, the expected folder and the deleted map stay empty.
    if (v.image.empty()) return v;
    v.expected = v.image.parent_path() / (fixture + ".expected");
    std::ifstream list(v.expected / "deleted.tsv");
    std::string line;
    while (std::getline(list, line)) {
        const auto tab = line.find('\t');
        // Lines without a tab are skipped, and a size that is not a number makes stoull throw. A
        // missing list leaves the map empty.
        if (tab != std::string::npos) v.deleted[line.substr(0, tab)] = std::stoull(line.substr(tab + 1));
    }
    return v;
}

std::map<std::string, long long> treeOf(const fs::path& top) {
    std::map<std::string, long long> tree;
    for (const auto& e : fs::recursive_directory_iterator(top))
        tree[fs::relative(e.path(), top).string()] = e.is_directory() ? -1 : static_cast<long long>(e.file_size());
    return tree;
}

void expectSameTree(const fs::path& saved, const fs::path& original) {
    // Paths and sizes are compared first. The byte check below walks only the original, so extra
    // files in the saved tree show up only in this comparison.
    EXPECT_EQ(treeOf(saved), treeOf(original));
    for (const auto& e : fs::recursive_directory_iterator(original)) {
        if (e.is_regular_file()) {
            // A file missing from the saved tree reads as empty, so it fails here as well.
            EXPECT_TRUE(readFile(saved / fs::relative(e.path(), original)) == readFile(e.path())) << e.path();
        }
    }
}

std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}  // namespace tarvik::test
