#include "platform/EwfLibrary.h"

#include <dlfcn.h>

namespace tarvik::platform {

namespace {

// The shared object of the ABI that libewf.h describes.
constexpr const char* kLibewf = "libewf.so.2";

struct Loaded {
    EwfLibrary functions;
    std::string problem;  // "" when every function was found
};

template <typename Function>
void bind(void* library, const char* name, Function& function, std::string& problem) {
    if (!problem.empty()) return;
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) problem = std::string(kLibewf) + " lacks " + name;
}

Loaded load() {
    Loaded r;
    void* library = dlopen(kLibewf, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        r.problem = std::string("EWF images need ") + kLibewf + " (package libewf2): " + (why ? why : "not found");
        return r;
    }
    EwfLibrary& f = r.functions;
    std::string& p = r.problem;
    bind(library, "libewf_error_free", f.error_free, p);
    bind(library, "libewf_error_sprint", f.error_sprint, p);
    bind(library, "libewf_glob", f.glob, p);
    bind(library, "libewf_glob_free", f.glob_free, p);
    bind(library, "libewf_handle_initialize", f.handle_initialize, p);
    bind(library, "libewf_handle_open", f.handle_open, p);
    bind(library, "libewf_handle_close", f.handle_close, p);
    bind(library, "libewf_handle_free", f.handle_free, p);
    bind(library, "libewf_handle_read_random", f.handle_read_random, p);
    bind(library, "libewf_handle_get_media_size", f.handle_get_media_size, p);
    bind(library, "libewf_handle_get_bytes_per_sector", f.handle_get_bytes_per_sector, p);
    bind(library, "libewf_handle_segment_files_corrupted", f.handle_segment_files_corrupted, p);
    bind(library, "libewf_handle_get_number_of_checksum_errors", f.handle_get_number_of_checksum_errors, p);
    bind(library, "libewf_handle_get_checksum_error", f.handle_get_checksum_error, p);
    return r;
}

}  // namespace

const EwfLibrary* LoadEwfLibrary(std::string* error) {
    static const Loaded loaded = load();  // thread-safe; the library stays loaded
    if (loaded.problem.empty()) return &loaded.functions;
    if (error) *error = loaded.problem;
    return nullptr;
}

}  // namespace tarvik::platform
