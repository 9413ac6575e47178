// The desktop's services: opening a URL, mailto: link or document with its default handler,
// free space of a file system, and the platform families the disk paths can follow.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik::platform {

// Starts the desktop's default handler (xdg-open) for the target, without a shell: the
// target is one argument and cannot run a command. Returns false when no handler started.
bool openWithDesktop(const std::string& target);

// Bytes free for this user on the file system holding path; 0 when it cannot be asked.
std::uint64_t freeBytesAt(const std::string& path);

// The disk paths of the Windows NT family are the Linux paths; the Windows 9x paths run
// against an emulated service layer, which tests select for an engine context.
enum class PlatformFamily { WindowsNT, Windows9x };

}  // namespace tarvik::platform
