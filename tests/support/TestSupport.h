// Shared by the tests: temporary folders, fixture images made once per build folder by the
// scripts in tests/fixtures, file hashes to prove an image was not changed, and running
// tarvik-cli.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvik::test {

// A fresh folder below the build folder's tmp, removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The image made by tests/fixtures/<name>.sh, built when it is missing or older than its
// script. Empty when the script cannot make it here (it exits 77, for example without root
// or without FUSE); *why then says why, for GTEST_SKIP.
std::filesystem::path fixtureImage(const std::string& name, std::string* why);

// A fixture image filled through an ntfs-3g mount, with the originals of its deleted files
// kept beside it by its script: IMAGE.expected/ and its deleted.tsv ("name<TAB>size").
// Empty image (and *why) when the fixture cannot be made here.
struct ExpectedVolume {
    std::filesystem::path image;
    std::filesystem::path expected;
    std::map<std::string, std::uint64_t> deleted;  // name -> size
};
ExpectedVolume expectedVolume(const std::string& fixture, std::string* why);

// path -> size (folders -1) of a tree on this machine.
std::map<std::string, long long> treeOf(const std::filesystem::path& top);
// A saved tree holds the same paths as the original, and every file the same bytes.
void expectSameTree(const std::filesystem::path& saved, const std::filesystem::path& original);

// A stable fingerprint of a file's bytes (FNV-1a 64), to prove an image is unchanged.
std::uint64_t fileHash(const std::filesystem::path& file);

std::vector<std::uint8_t> readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs tarvik-cli with the arguments (no shell), capturing both streams.
CommandResult runCli(const std::vector<std::string>& arguments);

bool runningAsRoot();

// Standard output of a tool of the field run through the shell (standard error dropped);
// empty when it is not there. Only for the tests' own command lines. *exitCode gets the
// exit code (-1 when it did not end normally).
std::string toolOutput(const std::string& command, int* exitCode = nullptr);
// The same, with the trailing white space cut: for tools that print one line (losetup).
std::string toolLine(const std::string& command, int* exitCode = nullptr);

// The JSON objects of JSON Lines text, empty lines skipped.
std::vector<nlohmann::json> jsonLines(const std::string& text);

}  // namespace tarvik::test
