#include "fat/ClusterVerdicts.h"

#include "devices/Device.h"
#include "devices/ReadAheadScope.h"
#include "fat/FatDrive.h"
#include "fat/FileType.h"
#include "fat/FolderContinuation.h"
#include "fat/SectorTests.h"

#include <algorithm>
#include <thread>

namespace tarvik::fat {

namespace {

constexpr std::uint32_t kWindowBytes = 1 << 20;
constexpr unsigned kMostWorkers = 4;
constexpr unsigned kSlotsPerWorker = 3;

}  // namespace

ClusterVerdict JudgeClusterBytes(const TFATAnalyser& Analyser, std::span<const std::uint8_t> Bytes,
                                 std::uint32_t DataSectors, std::uint32_t ClusterCount, bool FindFiles) {
    ClusterVerdict v;
    const auto first = Bytes.first(std::min<std::size_t>(Bytes.size(), kFatSectorBytes));
    std::uint32_t dot = 0;
    v.Dots = Analyser.ParseDotEntries(first, dot);
    v.RootEntries = CheckDirectoryEntries(first, DataSectors, ClusterCount) && BufferHasSingleVolumeLabel(Bytes);
    if (!v.Dots && !v.RootEntries) v.LaterFolder = IsLaterFolderCluster(Bytes, DataSectors, ClusterCount);
    // Entries are no file's start; the walk of the folder they continue names their files.
    if (FindFiles && !v.LaterFolder) v.File = DetectFileStart(Bytes);
    return v;
}

ClusterVerdicts::ClusterVerdicts(TFATdrive& Drive, std::uint32_t First, std::uint32_t Last, const ClusterBits& Skip,
                                 bool FindFiles)
    : drive_(Drive), first_(First), last_(Last), skip_(Skip), findFiles_(FindFiles) {
    const std::uint32_t size = drive_.Layout.BytesPerCluster;
    if (size == 0 || drive_.Layout.SectorsPerCluster == 0 || First > Last) return;
    perWindow_ = std::max<std::uint32_t>(1, kWindowBytes / size);
    windows_ = (std::uint64_t(Last) - First) / perWindow_ + 1;
    // Workers only where the device's source takes reads from several threads; elsewhere the
    // pass reads each window itself.
    const bool ahead = drive_.Device && drive_.Device->ReadsFromAnyThread();
    const unsigned workers = ahead ? std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers) : 0;
    workers_.Start(windows_, workers * kSlotsPerWorker, workers,
                   [this](Window& window, std::uint64_t index, std::vector<std::uint8_t>& buffer) {
                       judgeAhead(window, index, buffer);
                   });
}

ClusterVerdicts::~ClusterVerdicts() { workers_.Stop(); }

std::uint32_t ClusterVerdicts::countOf(std::uint64_t index) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(perWindow_, std::uint64_t(last_) - firstOf(index) + 1));
}

std::uint16_t ClusterVerdicts::sectorsOf(std::uint64_t index) const {
    return static_cast<std::uint16_t>(countOf(index) * drive_.Layout.SectorsPerCluster);
}

bool ClusterVerdicts::allSkipped(std::uint64_t index) const {
    const std::uint32_t from = firstOf(index), count = countOf(index);
    for (std::uint32_t i = 0; i < count; ++i)
        if (!skip_.Test(from + i)) return false;
    return true;
}

void ClusterVerdicts::judge(Window& window, std::uint64_t index, std::span<const std::uint8_t> bytes) {
    const std::uint32_t from = firstOf(index), count = countOf(index), size = drive_.Layout.BytesPerCluster;
    window.Verdicts.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        window.Verdicts[i] = skip_.Test(from + i)
                                 ? ClusterVerdict{}
                                 : JudgeClusterBytes(drive_.Analyser, bytes.subspan(std::size_t(i) * size, size),
                                                     drive_.Layout.DataSectors, drive_.Layout.ClusterCount, findFiles_);
    window.Read = true;
}

void ClusterVerdicts::judgeAhead(Window& window, std::uint64_t index, std::vector<std::uint8_t>& buffer) {
    window.Read = false;
    if (allSkipped(index)) {
        // Nothing here is asked about: the bytes are not needed.
        window.Verdicts.assign(countOf(index), ClusterVerdict{});
        window.Read = true;
        return;
    }
    buffer.resize(std::size_t(countOf(index)) * drive_.Layout.BytesPerCluster);
    // A window that fails is read again by the pass, which says what failed.
    if (drive_.ReadStraight(drive_.ClusterToSector(firstOf(index)), sectorsOf(index), buffer))
        judge(window, index, buffer);
}

void ClusterVerdicts::readHere(Window& window, std::uint64_t index) {
    window.Read = false;
    buffer_.resize(std::size_t(countOf(index)) * drive_.Layout.BytesPerCluster);
    // The window is one large read; the read-ahead cache would only copy it once more.
    bool ok = false;
    {
        const ReadAheadScope straight(drive_.Device, ReadAhead::Off);
        ok = drive_.ReadSectors(drive_.ClusterToSector(firstOf(index)), sectorsOf(index), false, buffer_);
    }
    if (ok) judge(window, index, buffer_);
}

const ClusterVerdict* ClusterVerdicts::Of(std::uint32_t N, const std::function<bool()>& Wait) {
    if (N < first_ || N > last_ || windows_ == 0) return nullptr;
    const std::uint64_t index = (std::uint64_t(N) - first_) / perWindow_;
    Window& window = workers_.Slot(index);
    if (index != held_) {
        if (workers_.Running() && !workers_.Await(index, Wait)) return nullptr;
        held_ = index;
        // A window the workers did not judge is read here, once.
        if (!workers_.Running() || !window.Read) readHere(window, index);
    }
    return window.Read ? &window.Verdicts[N - firstOf(index)] : nullptr;
}

}  // namespace tarvik::fat
