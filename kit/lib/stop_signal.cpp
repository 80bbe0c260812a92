// The stop of stop_signal.hpp. The handler takes the first stop signal only: it sets the flags
// and, in the going-on form, kills the runner's children itself (killpg on the runner's
// lock-free list is async-signal-safe); in the ending form it writes the signal's number to a
// pipe, and a thread waiting on it marks the stop, waits for the creations in flight, ends the
// runs (SIGTERM, then SIGKILL), removes each staged path and ends the process. Nothing in the
// handler but atomics, killpg and write(), so nothing else needs to be async-signal-safe. A
// command of the ending form that reaches exit() while its stop is under way waits there for
// the stop to end it. Cost: O(1) per record; a stop O(runs + staged paths). Verified by the
// tests named in stop_signal.hpp.
#include "stop_signal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "process_runner.hpp"

std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may not take a lock");

namespace {

// The first stop signal; sequentially consistent, so that a run the runner lists as it comes
// is either seen by the handler's kill or sees the stop itself.
std::atomic<int> first_signal{0};

struct registry {
    std::mutex m;
    std::condition_variable cv;
    int in_flight = 0;
    bool stopping = false;  // the ending form's stop has begun: a stop_guard waits for the end
    std::set<std::string> files, folders;
};

// Never destroyed: the stop thread may still use it while the process exits.
registry& reg() {
    static registry* r = new registry;
    return *r;
}

int signal_pipe[2] = {-1, -1};  // the ending form's: the handler's byte to the thread
const char* ending_command = nullptr;

extern "C" void on_stop_signal(int sig) {
    const int saved = errno;
    int none = 0;
    if (first_signal.compare_exchange_strong(none, sig)) {
        stop_signal = sig;
        if (signal_pipe[1] < 0) {
            kill_running_children();
        } else {
            const unsigned char c = static_cast<unsigned char>(sig);
            ssize_t ignored = write(signal_pipe[1], &c, 1);
            (void)ignored;
        }
    }
    errno = saved;
}

// The runs: SIGTERM, so that a kit command run as a child cleans up after itself, and SIGKILL
// to whatever is left a second later.
void end_runs() {
    signal_running_children(SIGTERM);
    for (int i = 0; i < 100 && children_running(); ++i) usleep(10000);
    kill_running_children();
}

// The ending form's stop, once no creation is in flight; ends the process.
[[noreturn]] void end_by_stop(int sig) {
    registry& r = reg();
    {
        std::unique_lock<std::mutex> lock(r.m);
        r.stopping = true;
        r.cv.wait(lock, [&] { return r.in_flight == 0; });
    }
    end_runs();
    {
        std::lock_guard<std::mutex> lock(r.m);
        for (const std::string& f : r.files) unlink(f.c_str());
        std::error_code ec;
        for (const std::string& d : r.folders) std::filesystem::remove_all(d, ec);
    }
    if (ending_command) {
        std::fprintf(stderr, "%s: stopped by %s\n", ending_command, signal_name(sig).c_str());
        std::fflush(stderr);
        _exit(128 + sig);
    }
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

// The ending form's thread: waits for the handler's byte. It says it is up before it waits.
void wait_for_stop(std::promise<void> up) {
    up.set_value();
    unsigned char c = 0;
    ssize_t got;
    do {
        got = read(signal_pipe[0], &c, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1) end_by_stop(c);
}

// exit() after a stop has begun waits for the stop to end the process.
extern "C" void wait_for_the_stop_at_exit() {
    unless_stopped(0);
}

void handle(const int* signals, std::size_t count, int flags) {
    for (std::size_t i = 0; i < count; ++i) {
        struct sigaction old {};
        if (sigaction(signals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sa.sa_flags = flags;
        sigemptyset(&sa.sa_mask);
        sigaction(signals[i], &sa, nullptr);
    }
}

void install_ending(const char* command) {
    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};
    ending_command = command;
    if (pipe2(signal_pipe, O_CLOEXEC) != 0) return;
    std::promise<void> up;
    std::future<void> is_up = up.get_future();
    std::thread(wait_for_stop, std::move(up)).detach();
    is_up.wait();
    std::atexit(wait_for_the_stop_at_exit);
    handle(signals, std::size(signals), SA_RESTART);
}

std::once_flag installed;

}  // namespace

void stop_cleanly_on_signals() {
    std::call_once(installed, [] { install_ending(nullptr); });
}

void stop_cleanly_on_signals(const char* command) {
    std::call_once(installed, [command] { install_ending(command); });
}

void stop_on_signals() {
    static constexpr int signals[] = {SIGINT, SIGTERM};
    // Not restarted: a wait of the command's own (a poll, a sleep) ends with EINTR and looks at
    // stop_signal.
    std::call_once(installed, [] { handle(signals, std::size(signals), 0); });
}

int unless_stopped(int status) {
    if (signal_pipe[1] >= 0 && stop_began())
        for (;;) pause();
    return status;
}

bool stop_began() {
    return first_signal.load() != 0;
}

stop_guard::stop_guard() {
    registry& r = reg();
    std::unique_lock<std::mutex> lock(r.m);
    // A stop has begun: the process ends before this wait does.
    r.cv.wait(lock, [&] { return !r.stopping; });
    ++r.in_flight;
}

stop_guard::~stop_guard() {
    registry& r = reg();
    std::lock_guard<std::mutex> lock(r.m);
    --r.in_flight;
    r.cv.notify_all();
}

void record_staged(const std::string& path, bool folder) {
    registry& r = reg();
    std::lock_guard<std::mutex> lock(r.m);
    (folder ? r.folders : r.files).insert(path);
}

void forget_staged(const std::string& path) {
    registry& r = reg();
    std::lock_guard<std::mutex> lock(r.m);
    r.files.erase(path);
    r.folders.erase(path);
}
