// The engine context of a test program: the devices, drives and windows that a test makes
// carry it, and the recorders and scopes of the support files put their ports into it for
// their lifetime (RecordingLog, RecordingDialogs, DiskScope), so a test stays one line long.
#pragma once

#include "ports/EngineContext.h"

namespace tarvik::test {

EngineContext& Engine();

}  // namespace tarvik::test
