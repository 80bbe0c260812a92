// run_striped of stress_workers.hpp. Each worker writes frames (a 4-byte length, then the
// message) on its pipe; the parent reads worker i % W for round i, with poll bounding each wait
// by the round deadline, and keeps any bytes read ahead in a buffer per worker. The workers
// have the kit's stop in its going-on form (stop_signal.hpp; a terminal's Ctrl-C reaches them
// too): a stop signal kills the runs of the round they are in at once, and any they start
// later, and they stop after that round; they also get SIGTERM when the parent dies
// (PR_SET_PDEATHSIG), and a write to a parent that has closed its end fails with EPIPE (the
// command ignores SIGPIPE from its start, and the workers inherit that), which ends them. The
// workers are forked before the process has any thread but its first (the going-on stop starts
// none), so no lock of the C library or of a sanitizer's allocator is held in a worker from its
// start. Cost: O(workers) forks, one frame per round. Verified by kit/stress/tests/stress_test.cpp
// (the same output for 1 and 8 workers, the first fault, SIGTERM, a worker killed in the middle, a
// hanging tool).
#include "stress_workers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "output.hpp"
#include "process_runner.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace {

using steady = std::chrono::steady_clock;

// How long workers told to stop may take to end: a round they are in ends as soon as its runs
// are killed, so a worker still there after this is stuck, and is killed.
constexpr double stop_grace_seconds = 3;

// The worker process: rounds first, first + step, ... until count or a stop.
[[noreturn]] void run_worker(int out_fd,
                             pid_t parent,
                             std::size_t first,
                             std::size_t step,
                             std::size_t count,
                             const std::function<std::string(std::size_t)>& work) {
    stop_on_signals();  // (kept from the parent when it has it)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);  // the parent went before the line above
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) dup2(null_fd, 1);
    try {
        for (std::size_t i = first; i < count && !stop_signal; i += step) {
            const std::string message = work(i);
            const uint32_t size = static_cast<uint32_t>(message.size());
            char head[4];
            for (int b = 0; b < 4; ++b) head[b] = static_cast<char>((size >> (8 * b)) & 0xff);
            if (!write_all(out_fd, head, 4) || !write_all(out_fd, message.data(), size)) _exit(0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "treekit stress: a worker: %s\n", e.what());
        _exit(3);
    }
    _exit(0);
}

struct worker {
    pid_t pid = -1;
    int fd = -1;         // the parent's read end; -1 once closed
    std::string buffer;  // bytes read and not yet taken
    std::size_t used = 0;
    bool reaped = false;
    int status = 0;
};

std::string ending_text(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return signal_name(WTERMSIG(status));
    return "status " + std::to_string(status);
}

void nap(long microseconds) {
    struct timespec ts {
        0, microseconds * 1000
    };
    nanosleep(&ts, nullptr);
}

// Closes the pipes (a worker blocked on a full one gets EPIPE), asks every worker to stop (its
// stop kills the runs it has going, whose rounds are no longer wanted: the first fault is
// taken, or a stop signal came, and any it starts later), waits up to `deadline` seconds for
// them (at most stop_grace_seconds), kills those still running and reaps them all.
void end_workers(std::vector<worker>& ws, double round_deadline) {
    const double deadline = std::min(round_deadline, stop_grace_seconds);
    for (worker& w : ws) {
        if (w.fd >= 0) close(w.fd);
        w.fd = -1;
        if (!w.reaped) kill(w.pid, SIGTERM);
    }
    const auto until = steady::now() + std::chrono::duration_cast<steady::duration>(
                                           std::chrono::duration<double>(deadline));
    long pause = 100;
    for (;;) {
        bool all = true;
        for (worker& w : ws) {
            if (w.reaped) continue;
            const pid_t got = waitpid(w.pid, &w.status, WNOHANG);
            if (got == w.pid || (got < 0 && errno != EINTR)) w.reaped = true;
            all = all && w.reaped;
        }
        if (all) return;
        if (steady::now() >= until) break;
        nap(pause);
        pause = std::min(pause * 2, 20000L);
    }
    for (worker& w : ws) {
        if (w.reaped) continue;
        kill(w.pid, SIGKILL);
        while (waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
        }
        w.reaped = true;
    }
}

enum class got { message, closed, late, stopped, broken };

// The next frame from `w`, waiting at most until `until`.
got next_message(worker& w,
                 steady::time_point until,
                 const std::atomic<int>* stop,
                 std::string& message) {
    for (;;) {
        const std::size_t have = w.buffer.size() - w.used;
        if (have >= 4) {
            uint32_t size = 0;
            for (int b = 0; b < 4; ++b)
                size |= static_cast<uint32_t>(static_cast<unsigned char>(w.buffer[w.used + b]))
                        << (8 * b);
            if (have >= 4 + static_cast<std::size_t>(size)) {
                message.assign(w.buffer, w.used + 4, size);
                w.used += 4 + size;
                if (w.used == w.buffer.size()) {
                    w.buffer.clear();
                    w.used = 0;
                }
                return got::message;
            }
        }
        if (stop && *stop) return got::stopped;
        const auto now = steady::now();
        if (now >= until) return got::late;
        pollfd p{w.fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, 1000)));
        if (ready < 0 && errno != EINTR) return got::broken;
        if (ready <= 0) continue;
        if (w.used > 0) {
            w.buffer.erase(0, w.used);
            w.used = 0;
        }
        char chunk[16384];
        const ssize_t r = read(w.fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return got::broken;
        if (r == 0) {
            if (stop && *stop) return got::stopped;  // the same Ctrl-C ended the worker
            return have == 0 ? got::closed : got::broken;
        }
        w.buffer.append(chunk, static_cast<std::size_t>(r));
    }
}

// Forks the workers into `ws` (its size); false with the reason when one cannot be started
// (those started are ended).
bool start_workers(std::vector<worker>& ws,
                   std::size_t count,
                   double round_deadline,
                   const std::function<std::string(std::size_t)>& work,
                   std::string& error) {
    const std::size_t n = ws.size();
    const pid_t parent = getpid();
    for (std::size_t k = 0; k < n; ++k) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            error = "cannot make a pipe: " + error_text(errno);
            ws.resize(k);
            end_workers(ws, round_deadline);
            return false;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(p[0]);
            for (std::size_t j = 0; j < k; ++j) close(ws[j].fd);
            run_worker(p[1], parent, k, n, count, work);
        }
        close(p[1]);
        if (pid < 0) {
            close(p[0]);
            error = "cannot start a worker process: " + error_text(errno);
            ws.resize(k);
            end_workers(ws, round_deadline);
            return false;
        }
        ws[k].pid = pid;
        ws[k].fd = p[0];
    }
    return true;
}

// Why the worker of round i (0-based) sent no message: late, ended early or broken, one line.
std::string failure_text(worker& w, got g, std::size_t i, double round_deadline) {
    const std::string which = "the worker process for round " + std::to_string(i + 1);
    if (g == got::late) {
        char s[32];
        std::snprintf(s, sizeof s, "%g", round_deadline);
        return which + " sent nothing for " + s + " s";
    }
    // It has closed its pipe: it is ending, if it has not ended already.
    if (g == got::closed || g == got::broken) {
        for (int t = 0; t < 200 && !w.reaped; ++t) {
            if (waitpid(w.pid, &w.status, WNOHANG) == w.pid)
                w.reaped = true;
            else
                nap(5000);
        }
    }
    std::string error = which + (g == got::broken ? " sent a broken message" : " ended early");
    if (w.reaped) error += " (" + ending_text(w.status) + ")";
    return error;
}

}  // namespace

striped_run run_striped(std::size_t count,
                        int workers,
                        double round_deadline,
                        const std::atomic<int>* stop,
                        const std::function<std::string(std::size_t)>& work,
                        const std::function<bool(std::size_t, const std::string&)>& take) {
    striped_run run;
    const std::size_t n =
        std::max<std::size_t>(1, std::min<std::size_t>(count, static_cast<std::size_t>(workers)));
    std::fflush(nullptr);  // nothing buffered is written twice
    std::vector<worker> ws(n);
    if (!start_workers(ws, count, round_deadline, work, run.error)) {
        run.how = striped_run::ending::failed;
        return run;
    }
    const auto deadline = std::chrono::duration_cast<steady::duration>(
        std::chrono::duration<double>(std::min(round_deadline, 3.2e7)));
    std::string message;
    for (std::size_t i = 0; i < count; ++i) {
        worker& w = ws[i % n];
        const got g = next_message(w, steady::now() + deadline, stop, message);
        if (g == got::stopped) {
            run.how = striped_run::ending::stopped;
            break;
        }
        if (g != got::message) {
            run.how = striped_run::ending::failed;
            run.error = failure_text(w, g, i, round_deadline);
            break;
        }
        if (!take(i, message)) {
            run.how = striped_run::ending::refused;
            break;
        }
        ++run.taken;
    }
    end_workers(ws, round_deadline);
    return run;
}
