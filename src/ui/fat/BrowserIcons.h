// The pictures of the FAT browser, drawn for the program at 16 and 32 pixels: the nine
// images of the tree and the list (in the order of the kImage* indexes), the drive kinds of
// the drive dialog and the toolbar glyphs.
#pragma once

#include <QIcon>

#include <vector>

namespace tarvik::ui {

// Folder, open folder, Deleted, Lost, Searched, file, deleted folder, open deleted folder,
// deleted file.
const std::vector<QIcon>& browserImages();

// By the drive dialog's index: 0 floppy or removable disk, 1 fixed disk, 2 CD-ROM, 3 network.
const std::vector<QIcon>& driveImages();

enum class ToolGlyph { OpenDrive, Save, Find, FindLost, ParentDir, ViewIcon, ViewSmallIcon, ViewList, ViewReport, Help };
QIcon toolGlyph(ToolGlyph glyph);

}  // namespace tarvik::ui
