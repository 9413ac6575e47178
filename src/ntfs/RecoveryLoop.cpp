/*
 * Writes the checked list items one after another through RecoverRecord and collects each outcome
 * into a summary, which the host receives at the end even when the save folder is refused. The MFT
 * layout and the cluster bitmap are read once before the loop and shared by every item through one
 * RecoverContext, which is copied per item only to set its stream. Step is called after each
 * checked item that ends without a stop.
 */
#include "ntfs/RecoveryLoop.h"

#include "ntfs/ClusterBitmap.h"
#include "ntfs/DeletedFile.h"
#include "ntfs/MftLayout.h"
#include "ntfs/Recover.h"
#include "ntfs/Volume.h"
#include "platform/ExaminedSources.h"
#include "platform/TargetPaths.h"
#include "util/SafeFileName.h"

#include <filesystem>

namespace tarvik::ntfs {

namespace {

// The MFT's extents, to read a record that continues in the next extent; none when the
// volume no longer matches the scanned geometry (the records are then read where they lie).
std::optional<MftLayout> layoutOf(platform::ByteSource& volume, const TNtfsGeometry& geometry) {
    const auto boot = ReadBootSector(volume);
    const auto info = ParseGeometry(ByteView(boot));
    // A boot sector that no longer parses, or whose record or cluster size differs from the
    // scan's, yields no layout, and so RunRecovery reads no bitmap either.
    if (!info || info->geometry.RecordSize != geometry.RecordSize ||
        info->geometry.BytesPerCluster != geometry.BytesPerCluster)
        return std::nullopt;
    return ReadMftLayout(volume, *info).layout;
}

}  // namespace

std::string RecoveryOutputPath(const std::string& folder, const std::string& name, std::size_t index,
                               bool useOwnName) {
    // For example, folder "/out", index 3 and useOwnName false give "/out/File_3"; "/out/" gives
    // the same path, because the trailing slash is not doubled.
    const std::string file = useOwnName ? SafeFileName(name) : "File_" + std::to_string(index);
    if (!folder.empty() && folder.back() == '/') return folder + file;
    return folder + "/" + file;
}

std::optional<std::string> MakeFoldersBelow(const std::string& folder, const std::vector<std::string>& names,
                                            std::string* error) {
    std::string path = folder;
    for (const auto& name : names) {
        // Each name is appended to the path built so far, so names {"a","b"} below "/out" make
        // "/out/a" and then "/out/a/b"; with no names the folder itself is returned.
        path += (path.empty() || path.back() != '/' ? "/" : "") + SafeFileName(name);
        const auto kind = platform::pathKindOf(path);
        if (kind == platform::PathKind::Directory) continue;
        std::string why;
        // Anything already at the path that is not a folder is left alone, and the item fails with
        // this reason.
        if (kind != platform::PathKind::Missing) why = "something other than a folder is in the way";
        else if (platform::makeFolder(path, &why)) continue;
        if (error) *error = "cannot make the folder " + path + ": " + why;
        return std::nullopt;
    }
    return path;
}

RecoverySummary RunRecovery(platform::ByteSource& volume, const TNtfsGeometry& geometry, RecoveryHost& host,
                            const std::atomic<bool>& stop) {
    RecoverySummary summary;
    // This is checked before the layout or bitmap is read, so a refused folder costs no reads of
    // the volume.
    if (auto refusal = platform::RefusalForTargetFolder(host.SaveFolder())) {
        summary.refused = std::move(*refusal);
        host.Summary(summary);
        return summary;
    }
    const auto layout = layoutOf(volume, geometry);
    // Read once for all the files: their clusters are checked against it before each is written.
    const auto bitmap = layout ? ReadClusterBitmap(volume, *layout) : std::nullopt;
    RecoverContext context{layout ? &*layout : nullptr, bitmap ? &*bitmap : nullptr, host.KeepTimes(), &stop};
    const std::size_t count = host.ItemCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (stop.load()) {
            summary.stopped = true;
            break;
        }
        const auto item = host.Item(i);
        if (!item) break;
        if (!item->checked) continue;
        const auto fail = [&](std::string reason, std::string path = {}) {
            summary.failures.push_back({i, item->name, item->caption, std::move(reason), std::move(path)});
        };
        const std::string folder = host.SaveFolder();
        // A scanned position is used as it is; only an item without one, such as a typed row, has
        // its caption parsed.
        const auto position = item->position ? item->position : ParsePositionCaption(item->caption);
        if (folder.empty()) {
            fail("no save folder chosen");
        } else if (!position) {
            fail("\"" + item->caption + "\" is not a record position");
        } else {
            std::string error;
            const auto below = host.KeepFolders() ? MakeFoldersBelow(folder, item->folders, &error)
                                                : std::optional<std::string>(folder);
            const std::string& name = item->stream ? item->stream->saveName : item->name;
            const auto path = below ? RecoveryOutputPath(*below, name, i, host.UseOwnNames()) : std::string();
            RecoverContext itemContext = context;
            itemContext.stream = item->stream ? &*item->stream : nullptr;
            // symlink_status does not follow links, so a link at the path, even a dangling one,
            // counts as an existing entry that the host must agree to replace; a refusal is listed
            // as skipped, not failed.
            std::error_code ec;
            if (!below) {
                fail(error);
            } else if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
                       !ec && !host.MayReplace(path)) {
                summary.skipped.push_back({i, item->name, item->caption, "a file of this name exists", path});
            } else if (const auto outcome = RecoverRecord(volume, *position, geometry, path, itemContext); outcome.ok()) {
                ++summary.written;
                summary.writtenItems.push_back({i, item->name, item->caption, "", path});
            } else if (outcome.status == RecoverStatus::Stopped) {
                summary.stopped = true;
                break;
            } else {
                // Every other outcome, including CutShort (whose partial file stays on disk), is
                // listed with the recovery's reason and the path.
                fail(outcome.reason, path);
            }
        }
        host.Step();
    }
    host.Summary(summary);
    return summary;
}

}  // namespace tarvik::ntfs
