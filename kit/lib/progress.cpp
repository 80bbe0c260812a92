// progress_line of progress.hpp: "\r" and the line, written to descriptor 2 at most five times
// a second, padded over the previous one, and blanked by clear(). O(1) per call.
// kit/lib/tests/kit_lib_test.cpp checks that nothing is written when standard error is not a
// terminal; the line on a terminal has no automatic test.
#include "progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "output.hpp"

namespace {

constexpr std::chrono::milliseconds every{200};

void put(const std::string& s) {
    write_all(2, s.data(), s.size());  // a failure ignored: progress is never worth an error
}

// "12 s", "3 min", "2 h".
std::string duration_text(double s) {
    char buf[32];
    if (s < 100)
        std::snprintf(buf, sizeof buf, "%.0f s", s);
    else if (s < 6000)
        std::snprintf(buf, sizeof buf, "%.0f min", s / 60);
    else
        std::snprintf(buf, sizeof buf, "%.1f h", s / 3600);
    return buf;
}

}  // namespace

progress_line::progress_line(std::string what, std::size_t total)
    : what_(std::move(what)),
      total_(total),
      terminal_(isatty(2) == 1),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

progress_line::~progress_line() {
    clear();
}

void progress_line::advance(std::size_t by) {
    done_ += by;
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < every) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double rate = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
    char buf[160];
    if (total_ > 0) {
        const double left =
            rate > 0 ? static_cast<double>(total_ - std::min(done_, total_)) / rate : 0;
        std::snprintf(buf, sizeof buf, "%zu of %zu %s, %.0f/s, %s left", done_, total_,
                      what_.c_str(), rate, duration_text(left).c_str());
    } else {
        std::snprintf(buf, sizeof buf, "%zu %s, %.0f/s", done_, what_.c_str(), rate);
    }
    std::string line = buf;
    // Padding to 79 columns overwrites a longer previous line.
    if (line.size() < 79) line.append(79 - line.size(), ' ');
    put("\r" + line);
    shown_ = true;
}

void progress_line::clear() {
    if (!shown_) return;
    put("\r" + std::string(79, ' ') + "\r");
    shown_ = false;
}
