// DisplayName: the name of an item as it is shown and as it is saved, with the deleted
// marker of a deleted 8.3 name replaced by the text the options choose ("_" by default).
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class TOptions;

// The options that name the replacement; null (the start) uses the defaults of TOptions.
// The options object must outlive its use here.
void SetDisplayNameOptions(const TOptions* Options);
const TOptions* CurrentDisplayNameOptions();

// Names follow these options for as long as the object lives; then the ones before again.
class ScopedDisplayNameOptions {
public:
    explicit ScopedDisplayNameOptions(const TOptions* Options)
        : previous_(CurrentDisplayNameOptions()) { SetDisplayNameOptions(Options); }
    ~ScopedDisplayNameOptions() { SetDisplayNameOptions(previous_); }
    ScopedDisplayNameOptions(const ScopedDisplayNameOptions&) = delete;
    ScopedDisplayNameOptions& operator=(const ScopedDisplayNameOptions&) = delete;

private:
    const TOptions* previous_;
};

// Name with its first deleted marker replaced: DeletedCharMultibyte when DeletedUseMultiByte
// is set, else DeletedCharAnsi. Names are UTF-8, so the marker is a byte 0xE5 that does not
// begin a valid UTF-8 sequence (a CJK character's lead byte 0xE5 is left alone).
std::string DisplayName(std::string_view Name);

}  // namespace tarvik
