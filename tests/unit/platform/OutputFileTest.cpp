// Writing into the target folder: a replaced file is never truncated under its readers, a
// failed replacement leaves the old file, and what is no plain file of the user's (a link, a
// folder, a device node, an open source) is refused with its path and the reason.
#include "TestSupport.h"

#include "platform/ByteSource.h"
#include "platform/OutputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tarvik::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::vector<std::uint8_t> kOld{'o', 'l', 'd', '!'};
const std::vector<std::uint8_t> kNew{'n', 'e', 'w'};

bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    auto out = OutputFile::create(path, error);
    return out && out->write(bytes, error) && out->close(error);
}

TEST(OutputFile, ReplacingKeepsTheOldBytesForTheirReadersUntilTheNewFileIsWhole) {
    TempDir dir;
    const fs::path path = dir / "file.bin";
    writeFile(path, kOld);
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    std::string error;
    auto out = OutputFile::create(path.string(), &error);
    ASSERT_TRUE(out) << error;
    ASSERT_TRUE(out->write(kNew, &error));
    EXPECT_EQ(readFile(path), kOld) << "the old file is there until the new one is complete";
    ASSERT_TRUE(out->close(&error)) << error;
    EXPECT_EQ(readFile(path), kNew);

    std::vector<std::uint8_t> seen(8);
    const ssize_t n = ::pread(reader, seen.data(), seen.size(), 0);
    ::close(reader);
    seen.resize(n > 0 ? std::size_t(n) : 0);
    EXPECT_EQ(seen, kOld) << "a reader of the replaced file keeps its bytes";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

TEST(OutputFile, AFailedReplacementLeavesTheOldFile) {
    TempDir dir;
    const fs::path path = dir / "file.bin";
    writeFile(path, kOld);
    std::string error;
    auto out = OutputFile::create(path.string(), &error);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write(kNew, &error));
    out->discard();
    EXPECT_EQ(readFile(path), kOld);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(OutputFile, RefusesWhatIsNoPlainFileOfTheUsers) {
    TempDir dir;
    const fs::path image = dir / "disk.img";
    writeFile(image, std::vector<std::uint8_t>(4096, 0xAA));
    std::string openError;
    auto source = openFileSource(image.string(), &openError);
    ASSERT_TRUE(source) << openError;
    writeFile(dir / "other", kOld);
    fs::create_symlink(dir / "other", dir / "link-to-other");
    fs::create_symlink(image, dir / "link-to-image");
    fs::create_hard_link(image, dir / "hard-link-to-image");
    fs::create_directory(dir / "folder");

    struct Case {
        fs::path path;
        std::string reason;
    };
    const Case cases[] = {
        {image, "it is the source being examined (" + image.string() + ")"},
        {dir / "link-to-image", "it is the source being examined"},
        {dir / "hard-link-to-image", "it is the source being examined"},
        {dir / "link-to-other", "it is a symbolic link"},
        {dir / "folder", "Is a directory"},
        {"/dev/null", "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string error;
        EXPECT_FALSE(writeWhole(c.path.string(), kNew, &error));
        EXPECT_EQ(error.rfind("cannot create " + c.path.string() + ": " + c.reason, 0), 0u) << error;
    }
    EXPECT_EQ(readFile(image), std::vector<std::uint8_t>(4096, 0xAA));
    EXPECT_EQ(readFile(dir / "other"), kOld);
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-other"));

    // Closed, the image is a file like any other again.
    source.reset();
    std::string error;
    EXPECT_TRUE(writeWhole(image.string(), kNew, &error)) << error;
}

}  // namespace
}  // namespace tarvik::platform
