// libewf, loaded when the first EWF image is opened rather than when the program starts: most
// runs read raw images and devices, and binding the library at start-up cost every run of
// tarvik-cli about as much as the C++ runtime itself.
#pragma once

#include <libewf.h>

#include <string>

namespace tarvik::platform {

// The functions of libewf the EWF source calls.
struct EwfLibrary {
    decltype(&libewf_error_free) error_free = nullptr;
    decltype(&libewf_error_sprint) error_sprint = nullptr;
    decltype(&libewf_glob) glob = nullptr;
    decltype(&libewf_glob_free) glob_free = nullptr;
    decltype(&libewf_handle_initialize) handle_initialize = nullptr;
    decltype(&libewf_handle_open) handle_open = nullptr;
    decltype(&libewf_handle_close) handle_close = nullptr;
    decltype(&libewf_handle_free) handle_free = nullptr;
    decltype(&libewf_handle_read_random) handle_read_random = nullptr;
    decltype(&libewf_handle_get_media_size) handle_get_media_size = nullptr;
    decltype(&libewf_handle_get_bytes_per_sector) handle_get_bytes_per_sector = nullptr;
    decltype(&libewf_handle_segment_files_corrupted) handle_segment_files_corrupted = nullptr;
    decltype(&libewf_handle_get_number_of_checksum_errors) handle_get_number_of_checksum_errors = nullptr;
    decltype(&libewf_handle_get_checksum_error) handle_get_checksum_error = nullptr;
};

// The library, loaded at the first call and kept for the process (a loaded library is the
// process's); null, with the reason in *error, when it or one of its functions is missing.
const EwfLibrary* LoadEwfLibrary(std::string* error);

}  // namespace tarvik::platform
