// Named data streams of deleted files: the rows the scan adds for them, the names they are
// saved under, and their recovery from crafted records, hostile stream names included.
#include "ntfs/AttributeList.h"
#include "ntfs/DataStreams.h"
#include "ntfs/RecoveryLoop.h"
#include "ntfs/Scan.h"
#include "ntfs/StreamFileNames.h"

#include "CraftedNtfs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;
using tarvik::test::TempDir;
namespace fs = std::filesystem;

namespace {

// The attribute with its name placed after the header, as NTFS writes it, and the id.
Bytes named(Bytes attribute, const std::u16string& name, std::uint16_t id, std::size_t headerBytes) {
    const Bytes units = utf16le(name);
    const std::size_t shift = (units.size() + 7) / 8 * 8;
    attribute.insert(attribute.begin() + static_cast<std::ptrdiff_t>(headerBytes), shift, 0);
    std::copy(units.begin(), units.end(), attribute.begin() + static_cast<std::ptrdiff_t>(headerBytes));
    putLE(attribute, 0x04, attribute.size(), 4);
    attribute[0x09] = static_cast<std::uint8_t>(name.size());
    putLE(attribute, 0x0A, headerBytes, 2);
    putLE(attribute, 0x0E, id, 2);
    return attribute;
}

Bytes namedResident(const std::u16string& name, std::uint16_t id, const Bytes& content) {
    Bytes a = named(residentData(content), name, id, 0x18);
    putLE(a, 0x14, 0x18 + (utf16le(name).size() + 7) / 8 * 8, 2);
    return a;
}

Bytes namedNonResident(const std::u16string& name, std::uint16_t id, const Bytes& runs, std::uint64_t size) {
    Bytes a = named(nonResidentAttribute(0x80, runs, size), name, id, 0x40);
    putLE(a, 0x20, 0x40 + (utf16le(name).size() + 7) / 8 * 8, 2);
    return a;
}

Bytes content(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

class Sink : public ScanSink {
public:
    void SetFact(ScanFact, const std::string&) override {}
    void LoopStarting(std::uint64_t) override {}
    void Visited(std::uint64_t) override {}
    void Found(std::vector<FoundFile> batch) override {
        for (auto& f : batch) files.push_back(std::move(f));
    }
    void Finished(bool) override {}
    std::vector<FoundFile> files;
};

class Host : public RecoveryHost {
public:
    std::vector<RecoveryItem> items;
    std::string folder;
    bool ownNames = true;
    std::size_t ItemCount() override { return items.size(); }
    std::optional<RecoveryItem> Item(std::size_t i) override { return items.at(i); }
    bool UseOwnNames() override { return ownNames; }
    std::string SaveFolder() override { return folder; }
    void Step() override {}
    void Summary(const RecoverySummary&) override {}
};

}  // namespace

TEST(NtfsNamedStreams, StreamNamesBecomeOneSafeFileNameEach) {
    const struct {
        const char* stream;
        const char* saved;
    } cases[] = {
        {"summary", "report.doc_summary"},
        {"Zone.Identifier", "report.doc_Zone.Identifier"},
        {"../x", "report.doc_.._x"},
        {"a/b", "report.doc_a_b"},
        {"a\\b:c*?\"<>|", "report.doc_a_b_c______"},
        {"\x01tab\there\x1b[31m\x7f", "report.doc__tab_here_[31m_"},
        {"\xE2\x80\xAEgpj.exe", "report.doc__gpj.exe"},  // a right-to-left override hiding ".exe"
        {"..", "report.doc___"},
        {"trailing. ", "report.doc_trailing__"},
        {"", "report.doc__"},
        {"Łódź", "report.doc_Łódź"},
    };
    for (const auto& c : cases) {
        const auto names = StreamFileNames("report.doc", {{3, c.stream}});
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], c.saved) << c.stream;
    }
}

TEST(NtfsNamedStreams, StreamsThatComeOutAlikeNeverShareAName) {
    // "a/b" and "a_b" both become "f_a_b"; the later one takes its attribute id.
    EXPECT_EQ(StreamFileNames("f", {{3, "a/b"}, {4, "a_b"}, {5, "a:b"}}),
              (std::vector<std::string>{"f_a_b", "f_a_b~4", "f_a_b~5"}));
    // A file name of 255 bytes leaves no room: the cut would give the file's own name.
    const std::string longName(255, 'n');
    const auto names = StreamFileNames(longName, {{2, "s"}, {7, "t"}});
    for (const auto& name : names) {
        EXPECT_LE(name.size(), 255u);
        EXPECT_NE(name, longName);
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_TRUE(names[0].ends_with("~2")) << names[0];
    // A multi-byte character is never split by that cut.
    const std::string wide = std::string(252, 'w') + "é" + "w";  // 255 bytes
    const auto cut = StreamFileNames(wide, {{9, "s"}})[0];
    EXPECT_EQ(cut, std::string(252, 'w') + "~9");
}

TEST(NtfsNamedStreams, TheScanListsEachStreamAfterItsFileWithItsOwnSize) {
    CraftedVolume v(4096, 64);
    v.setMft({{4, 10}}, 40);
    v.placeBytes(30 * 4096, content(5000, 1));
    v.placeRecord(16, record({standardInformation(1, 2), fileName(u"report.doc"), residentData(content(40, 9)),
                              namedNonResident(u"big", 5, encodeRuns({{30, 2}}), 5000),
                              namedResident(u"Zone.Identifier", 4, content(26, 3))}));
    v.placeRecord(17, deletedFileRecord(u"plain.txt", residentData(content(10, 2))));
    platform::MemorySource source(v.bytes());
    Sink sink;
    std::atomic<bool> stop{false};
    RunScan(source, sink, stop, nullptr);

    ASSERT_EQ(sink.files.size(), 4u);
    const auto& file = sink.files[0];
    EXPECT_EQ(file.name, "report.doc");
    EXPECT_EQ(file.size, 40u);
    EXPECT_FALSE(file.stream);
    const struct {
        const char* name;
        const char* type;
        std::uint64_t size;
        std::uint16_t id;
        const char* saved;
    } rows[] = {{"report.doc:big", "", 5000, 5, "report.doc_big"},
                {"report.doc:Zone.Identifier", ".Identifier", 26, 4, "report.doc_Zone.Identifier"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const FoundFile& row = sink.files[i + 1];
        EXPECT_EQ(row.name, rows[i].name);
        EXPECT_EQ(row.type, rows[i].type);
        EXPECT_EQ(row.size, rows[i].size);
        EXPECT_EQ(row.position, file.position);
        EXPECT_EQ(row.record, file.record);
        EXPECT_EQ(row.modified, file.modified);
        ASSERT_TRUE(row.stream);
        EXPECT_EQ(row.stream->attributeId, rows[i].id);
        EXPECT_EQ(row.stream->saveName, rows[i].saved);
    }
    EXPECT_EQ(sink.files[3].name, "plain.txt");
    EXPECT_FALSE(sink.files[3].stream);
}

TEST(NtfsNamedStreams, HostileStreamNamesAreSavedInsideTheFolderUnderSafeNames) {
    CraftedVolume v(4096, 64);
    v.setMft({{4, 10}}, 40);
    v.placeBytes(30 * 4096, content(6000, 5));
    const std::u16string control = u"\x01\x1b[2Jx\n";
    v.placeRecord(16, record({standardInformation(1, 2), fileName(u"victim.txt"), residentData(content(12, 1)),
                              namedResident(u"../x", 3, content(20, 2)), namedResident(u"a/b", 4, content(30, 3)),
                              namedResident(u"a_b", 6, content(33, 6)),
                              namedNonResident(control, 5, encodeRuns({{30, 2}}), 6000)}));
    platform::MemorySource source(v.bytes());
    Sink sink;
    std::atomic<bool> stop{false};
    TNtfsGeometry geometry;
    RunScan(source, sink, stop, &geometry);
    ASSERT_EQ(sink.files.size(), 5u);

    TempDir dir;
    const fs::path folder = dir.path() / "out";
    fs::create_directory(folder);
    Host host;
    host.folder = folder.string();
    for (const auto& f : sink.files) host.items.push_back({true, PositionCaption(f.position), f.name, f.position, {}, f.stream});
    const auto summary = RunRecovery(source, geometry, host, stop);
    EXPECT_EQ(summary.written, 5u);
    EXPECT_TRUE(summary.failures.empty());

    // The file unchanged beside its streams, each under its own name, nothing outside.
    const std::map<std::string, Bytes> expected = {
        {"victim.txt", content(12, 1)},       {"victim.txt_.._x", content(20, 2)},
        {"victim.txt_a_b", content(30, 3)},   {"victim.txt_a_b~6", content(33, 6)},
        {"victim.txt___[2Jx_", content(6000, 5)}};
    std::map<std::string, Bytes> written;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file()) written[fs::relative(e.path(), folder).string()] = test::readFile(e.path());
    EXPECT_EQ(written, expected);

    // "File_" and the row's index, as for any row.
    TempDir indexed;
    host.folder = indexed.path().string();
    host.ownNames = false;
    RunRecovery(source, geometry, host, stop);
    EXPECT_TRUE(test::readFile(indexed.path() / "File_4") == content(6000, 5));
}

TEST(NtfsNamedStreams, AStreamGoneFromItsRecordFailsAndTheUnnamedDataIsNeverTakenForIt) {
    CraftedVolume v(4096, 64);
    v.setMft({{4, 10}}, 40);
    // A named stream before the unnamed data (out of NTFS's order): the file is still the
    // unnamed data.
    v.placeRecord(16, record({standardInformation(1, 2), fileName(u"f"), namedResident(u"s", 4, content(8, 4)),
                              residentData(content(3, 7))}));
    platform::MemorySource source(v.bytes());
    Sink sink;
    std::atomic<bool> stop{false};
    TNtfsGeometry geometry;
    RunScan(source, sink, stop, &geometry);
    ASSERT_EQ(sink.files.size(), 2u);
    EXPECT_EQ(sink.files[0].size, 3u);
    EXPECT_EQ(sink.files[1].name, "f:s");

    // The record reused by a file with another stream under the same id.
    v.placeRecord(16, record({standardInformation(1, 2), fileName(u"f"), residentData(content(3, 7)),
                              namedResident(u"other", 4, content(8, 4))}));
    platform::MemorySource reused(v.bytes());
    TempDir dir;
    Host host;
    host.folder = dir.path().string();
    host.items.push_back({true, "", "f:s", sink.files[1].position, {}, sink.files[1].stream});
    const auto summary = RunRecovery(reused, geometry, host, stop);
    ASSERT_EQ(summary.failures.size(), 1u);
    // Named by the record's place: record 16 of the MFT at byte 16384.
    ASSERT_EQ(sink.files[1].position, 16384u + 16 * 1024);
    EXPECT_EQ(summary.failures[0].reason, "byte 32768 (sector 64 + 0): the record no longer holds this stream");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(NtfsNamedStreams, AttributeListEntriesCarryTheStreamsName) {
    // Entries of 0x20 bytes: the unnamed data's piece, then one of "ads" whose name lies at
    // 0x1A; a third claims a name longer than its entry, which is read only as far as it goes.
    Bytes list(0x60, 0);
    const auto entry = [&](std::size_t at, std::uint8_t nameUnits, const std::u16string& name, std::uint64_t vcn) {
        putLE(list, at, 0x80, 4);
        putLE(list, at + 0x04, 0x20, 2);
        list[at + 0x06] = nameUnits;
        list[at + 0x07] = 0x1A;
        putLE(list, at + 0x08, vcn, 8);
        putLE(list, at + 0x10, 70, 8);
        const Bytes units = utf16le(name);
        std::copy(units.begin(), units.end(), list.begin() + static_cast<std::ptrdiff_t>(at + 0x1A));
    };
    entry(0x00, 0, u"", 239);
    entry(0x20, 3, u"ads", 590);
    entry(0x40, 40, u"abc", 7);
    const auto entries = DecodeAttributeList(ByteView(list));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[0].named);
    EXPECT_EQ(entries[0].name, "");
    EXPECT_TRUE(entries[1].named);
    EXPECT_EQ(entries[1].name, "ads");
    EXPECT_EQ(entries[1].firstVcn, 590u);
    EXPECT_EQ(entries[2].name, "abc");  // 3 of its 40 units fit before the entry's end
}
