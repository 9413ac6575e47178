/*
 * One function-local static context, made on first call and shared by the whole test program.
 */
#include "TestEngine.h"

namespace tarvik::test {

EngineContext& Engine() {
    static EngineContext engine;
    return engine;
}

}  // namespace tarvik::test
