// A device folder of a benchmark run's own, named by SONBRIX_DEVICE while it lives and
// removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class ScratchDevice {
public:
    explicit ScratchDevice(const std::string& program) {
        std::string pattern = (std::filesystem::temp_directory_path() / (program + "-XXXXXX")).string();
        folder_ = mkdtemp(pattern.data()) ? pattern : "";
        setenv("SONBRIX_DEVICE", folder_.c_str(), 1);
        std::filesystem::create_directories(documents());
    }
    ~ScratchDevice() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScratchDevice(const ScratchDevice&) = delete;
    ScratchDevice& operator=(const ScratchDevice&) = delete;

    std::filesystem::path documents() const { return std::filesystem::path(folder_) / "fs" / "My Documents"; }

private:
    std::string folder_;
};

}  // namespace bench
