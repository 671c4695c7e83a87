#pragma once
// Makes every write past `bytes` fail for as long as it lives, so a disk that fills up
// mid-write can be shown even when the tests run as root. SIGXFSZ, which the limit
// raises, is ignored meanwhile. Child processes started meanwhile inherit the limit.
#include <csignal>
#include <sys/resource.h>

namespace testing_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        applied_ = getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        rlimit small = previous_;
        small.rlim_cur = bytes;
        applied_ = applied_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (applied_) setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set: the test then shows nothing.
    bool applied() const { return applied_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
    bool applied_ = false;
};

}  // namespace testing_support
