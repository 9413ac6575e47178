// The label of an exFAT volume for the probe, which knows volumes as byte sources only.
#pragma once

#include "platform/ByteSource.h"

#include <memory>
#include <string>

namespace tarvik::exfat {

// The label entry of the volume's root directory; "" when it has none or cannot be read.
std::string ReadExfatLabel(std::shared_ptr<platform::ByteSource> volume);

}  // namespace tarvik::exfat
