// Progress of a long command on standard error, only while standard error is a terminal: one
// line rewritten in place (done of total, rate, time left), at most a few times a second, and
// cleared when the command ends. Costs nothing when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class progress_line {
public:
    // `what` names the units counted ("tests", "rounds"); total 0: unknown.
    progress_line(std::string what, std::size_t total);
    ~progress_line();  // clears the line
    progress_line(const progress_line&) = delete;
    progress_line& operator=(const progress_line&) = delete;

    void advance(std::size_t by = 1);  // call from the thread that takes results
    void clear();

private:
    std::string what_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool shown_ = false;
    bool terminal_;
    std::chrono::steady_clock::time_point start_, last_;
};
