// The rules of the system information report on facts made up for each case: the CPU names,
// the colour count, the MB/GB sizes, the empty frequency row, removable drives, and masked
// secrets in the environment.
#include "TestSupport.h"

#include "app/core/SystemInfoRows.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

TEST(SystemInfoRows, CpuTypeNamesTheArchitecturesOfTheTableAndTheModelOtherwise) {
    struct Case {
        platform::ProcessorFacts processor;
        const char* text;
    };
    const Case cases[] = {
        {{1, "i686", "", 6u, 8u, 3u}, "Intel Pentium II, model number 8, stepping 3"},
        {{1, "i586", "", 5u, 0xAu, 0xBu}, "Intel Pentium, model number A, stepping B"},
        {{1, "i486", "", 4u, 1u, 2u}, "Intel 80486, stepping B2"},
        {{1, "i686", "", 15u, 2u, 7u}, "Intel"},
        {{1, "armv7l", "ARMv7 Processor rev 4 (v7l)", {}, {}, {}}, "ARM"},
        {{1, "ppc64le", "POWER9", {}, {}, {}}, "PPC"},
        {{1, "x86_64", "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", 6u, 79u, 1u},
         "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz"},
        {{1, "aarch64", "", {}, {}, {}}, "aarch64"},
    };
    for (const Case& c : cases) EXPECT_EQ(CpuTypeText(c.processor), c.text) << c.processor.machine;
}

TEST(SystemInfoRows, HardwareRowsCountColoursIn64BitsAndKeepAnEmptyFifthRow) {
    platform::SystemFacts facts;
    facts.processor = {4, "x86_64", "Some CPU", {}, {}, {}};
    facts.ramBytes = 8ull << 30;
    const auto rows = HardwareRows(facts, DisplayFacts{1920, 1080, 32}, 0);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].value, "4");
    EXPECT_EQ(rows[2].value, "1920x1080, 32-bits(4294967296 colors)");
    EXPECT_EQ(rows[3].value, "8388608 KB");
    EXPECT_EQ(rows[4].caption, "");
    EXPECT_EQ(rows[4].value, "");
    const auto clocked = HardwareRows(facts, std::nullopt, 2'600'400'000ull);
    EXPECT_EQ(clocked[2].value, "no display");
    EXPECT_EQ(clocked[4].caption, "Frequency:");
    EXPECT_EQ(clocked[4].value, "2600 MHz");
}

TEST(SystemInfoRows, SizesAreMegabytesBelow1024AndGigabytesFromThere) {
    const NumberFormat german{",", "."};
    struct Case {
        double mebibytes;
        const char* text;
        const char* localised;
    };
    const Case cases[] = {
        {500, "500.00 MB", "500,00 MB"},
        {1023.5, "1,023.50 MB", "1.023,50 MB"},
        {1024, "1.00 GB", "1,00 GB"},
        {2048, "2.00 GB", "2,00 GB"},
        {1500.0 * 1024, "1,500.00 GB", "1.500,00 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMegabytes(c.mebibytes), c.text);
        EXPECT_EQ(FormatMegabytes(c.mebibytes, german), c.localised);
    }
}

TEST(SystemInfoRows, OnlyFixedDrivesShowTheirFileSystemAndSizes) {
    platform::SystemFacts facts;
    facts.mounts = {
        {"/dev/sda1", "/", "ext4", "root", platform::MountKind::Fixed, 500ull << 20, 2048ull << 20},
        {"/dev/sdb1", "/media/stick", "vfat", "", platform::MountKind::Removable, {}, {}},
        {"server:/export", "/net", "nfs4", "", platform::MountKind::Remote, {}, {}},
    };
    const auto rows = DriveRows(facts);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "/ root");
    EXPECT_EQ(rows[0].fileSystem, "ext4");
    EXPECT_EQ(rows[0].totalSize, "500.00 MB");
    EXPECT_EQ(rows[0].freeSpace, "2.00 GB");
    EXPECT_EQ(rows[1].name, "/media/stick ");
    for (const auto& other : {rows[1], rows[2]}) {
        EXPECT_EQ(other.fileSystem, "");
        EXPECT_EQ(other.totalSize, "");
        EXPECT_EQ(other.freeSpace, "");
    }
}

TEST(SystemInfoRows, EnvironmentKeepsItsOrderAndMasksSecrets) {
    const auto rows = EnvironmentRows(
        {"PATH=/usr/bin", "GITHUB_TOKEN=ghp_abc", "=C:=C:\\", "db_password=hunter2", "AWS_SECRET_ACCESS_KEY=x",
         "SSH_AUTH_SOCK=/run/a", "EMPTY=", "HOME=/root"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PATH", "/usr/bin"}, {"GITHUB_TOKEN", kMaskedValue}, {"", "C:=C:\\"}, {"db_password", kMaskedValue},
        {"AWS_SECRET_ACCESS_KEY", kMaskedValue}, {"SSH_AUTH_SOCK", kMaskedValue}, {"EMPTY", ""}, {"HOME", "/root"}};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].caption, expected[i].first);
        EXPECT_EQ(rows[i].value, expected[i].second);
    }
}

TEST(SystemInfoRows, SecretsInsideValuesAreMaskedWhateverTheVariableIsCalled) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DATABASE_URL=postgres://u:hunter2@db/x", "postgres://u:********@db/x"},
        {"https_proxy=http://bob:pw@host:3128", "http://bob:********@host:3128"},
        {"MIRROR=ftp://anonymous@ftp.example.org/pub", "ftp://anonymous@ftp.example.org/pub"},
        {"REPO=https://user:p@ss@git.example.org/r.git", "https://user:********@git.example.org/r.git"},
        {"SERVICE=http://localhost:8080/api?page=2", "http://localhost:8080/api?page=2"},
        {"HOOK=https://h.example/x?access_token=abc123&page=2", "https://h.example/x?access_token=********&page=2"},
        {"DSN=Server=db;Uid=sa;Pwd=s3cret;", "Server=db;Uid=sa;Pwd=********;"},
        {"JAVA_OPTS=-Xmx1g -Dapi.key=k1 -Dmode=fast", "-Xmx1g -Dapi.key=******** -Dmode=fast"},
        {"ARGS=--auth=\"basic x\" --user=me", "--auth=\"********\" --user=me"},
        {"PWD=/home/me", "/home/me"},
    };
    for (const auto& [entry, value] : cases) {
        const auto rows = EnvironmentRows({entry});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value, value) << entry;
    }
}

TEST(SystemInfoRows, CpuFrequencyComesFromCpuinfoElseCpufreqElseNothing) {
    test::TempDir dir;
    platform::SystemFactSources sources;
    sources.cpuInfo = (dir / "cpuinfo").string();
    sources.cpuFreqMax = (dir / "max_freq").string();
    EXPECT_EQ(platform::ReadCpuFrequency(sources), 0u);
    std::ofstream(dir / "max_freq") << "1800000\n";
    EXPECT_EQ(platform::ReadCpuFrequency(sources), 1'800'000'000u);
    std::ofstream(dir / "cpuinfo") << "processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2600.004\n\nprocessor\t: 1\ncpu MHz\t: 1.0\n";
    EXPECT_EQ(platform::ReadCpuFrequency(sources), 2'600'004'000u);
}

}  // namespace
}  // namespace tarvik
