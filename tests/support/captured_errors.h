// Standard error of the child processes started while it lives (and of their children) goes
// to a file, to read what they said.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "tests/support/test_device.h"

namespace testing_support {

class CapturedErrors {
public:
    explicit CapturedErrors(std::string path) : path_(std::move(path)), saved_(::dup(2)) {
        int const file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, 2);
        ::close(file);
    }
    ~CapturedErrors() { restore(); }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    // This process's own standard error again; the children started meanwhile keep the file.
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::string text() const { return read_host_file(path_); }

private:
    std::string path_;
    int saved_;
};

}  // namespace testing_support
