#include "ports/ReadErrorPrompt.h"

#include "ports/EngineContext.h"
#include "ports/Progress.h"

namespace tarvik {

ReadAbortWatch::ReadAbortWatch(EngineContext& engine, Progress& progress)
    : engine_(engine), progress_(progress), outer_(engine.ExchangeWatch(this)) {}

ReadAbortWatch::~ReadAbortWatch() { engine_.ExchangeWatch(outer_); }

void ReadAbortWatch::NoteAbort() {
    aborted_ = true;
    progress_.Cancel();
}

}  // namespace tarvik
