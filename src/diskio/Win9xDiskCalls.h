// The service calls of the 9x disk paths on the emulated service layer, shared by the
// physical and the logical sector modules. Internal to src/diskio.
#pragma once

#include "diskio/DriveGeometry.h"
#include "platform/win9x/Win9xMachine.h"

#include <array>
#include <cstdint>
#include <span>

namespace tarvik {
class EngineContext;
}

namespace tarvik::win9xio {

using platform::win9x::DiocRegisters;
using platform::win9x::Handle;
using platform::win9x::Win9xMachine;

// INT 13h through a VWIN32 handle opened for this call alone; Flags is preset to carry set.
// True when the request succeeded (the caller tests the carry).
bool Int13Call(Win9xMachine& machine, DiocRegisters& registers);
bool Int13ResetDisk(Win9xMachine& machine, std::uint8_t drive);
bool Int13GetParams(Win9xMachine& machine, std::uint8_t drive, TDriveGeometry& geometry);

// INT13EXT.VXD: one sector per request, with the Abort/Retry/Ignore question through ask.
bool Ext13ReadSectors(Win9xMachine& machine, Handle driver, std::uint8_t drive, std::uint32_t lba, std::uint16_t count,
                      EngineContext* ask, std::span<std::uint8_t> buffer);
bool Ext13GetParams(Win9xMachine& machine, Handle driver, std::uint8_t drive, TDriveGeometry& geometry);

// The 11-byte INT13EXT.VXD packet.
std::array<std::uint8_t, 11> Ext13Packet(std::uint8_t drive, std::uint32_t lba, std::uint8_t count,
                                         std::uint32_t bufferAddress);

}  // namespace tarvik::win9xio
