// The stop of stop_signal.hpp: the handler writes the signal's number to a pipe; a thread
// waiting on it marks the stop, waits for the starts and creations in flight, kills each
// recorded group with SIGKILL, removes each staged path, restores the signal's default action
// and raises it. Nothing in the handler but write() (and, with a callback, the callback), so
// nothing else needs to be async-signal-safe. With a callback the thread stays: after the
// cleanup the stop is over (a stop_guard no longer waits) and each group recorded later is
// killed as it is recorded. Cost: O(1) per record; a stop O(groups + staged paths). Verified by
// kit/testset/tests/testset_report_test.cpp.
#include "stop_signal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

struct registry {
    std::mutex m;
    std::condition_variable cv;
    int in_flight = 0;
    bool stopping = false;
    bool stopped = false;  // with a callback: the cleanup is done, later groups die at once
    std::set<pid_t> groups;
    std::set<std::string> files, folders;
};

// Never destroyed: the stop thread may still use it while the process exits.
registry& reg() {
    static registry* r = new registry;
    return *r;
}

int signal_pipe[2] = {-1, -1};
void (*stop_callback)(int) = nullptr;

extern "C" void on_stop_signal(int sig) {
    const int saved = errno;
    if (stop_callback) stop_callback(sig);
    const unsigned char c = static_cast<unsigned char>(sig);
    if (write(signal_pipe[1], &c, 1) < 0) {
        // Nothing to do: the pipe is only full when a stop is already under way.
    }
    errno = saved;
}

void kill_group(pid_t pid) {
    if (killpg(pid, SIGKILL) != 0) kill(pid, SIGKILL);
}

// Kills the recorded groups and removes the staged paths, once no start or creation is in
// flight.
void clean_up() {
    registry& r = reg();
    std::unique_lock<std::mutex> lock(r.m);
    r.stopping = true;
    r.cv.wait(lock, [&] { return r.in_flight == 0; });
    for (const pid_t pid : r.groups) kill_group(pid);
    for (const std::string& f : r.files) unlink(f.c_str());
    std::error_code ec;
    for (const std::string& d : r.folders) std::filesystem::remove_all(d, ec);
    if (stop_callback) {
        r.stopping = false;
        r.stopped = true;
        r.cv.notify_all();
    }
}

void stop_now(int sig) {
    clean_up();
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

// The thread that waits for the handler's byte: one stop that ends the process, or, with a
// callback, a cleanup for each signal. It says it is up before it waits.
void wait_for_stops(std::promise<void> up) {
    up.set_value();
    for (;;) {
        unsigned char c = 0;
        ssize_t got;
        do {
            got = read(signal_pipe[0], &c, 1);
        } while (got < 0 && errno == EINTR);
        if (got != 1) return;
        if (!stop_callback) stop_now(c);
        clean_up();
    }
}

void install(const int* signals, std::size_t count, int flags) {
    if (pipe2(signal_pipe, O_CLOEXEC) != 0) return;
    // Only once the thread is up and idle does the command go on: a command that forks
    // (stress's workers) must not fork while the thread is still being set up, in the C
    // library's or a sanitizer's allocator, whose lock the child would inherit held.
    std::promise<void> up;
    std::future<void> is_up = up.get_future();
    std::thread(wait_for_stops, std::move(up)).detach();
    is_up.wait();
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

std::once_flag installed;

}  // namespace

void stop_cleanly_on_signals() {
    std::call_once(installed, [] { install(stop_signals, std::size(stop_signals), SA_RESTART); });
}

void stop_on_signals_with(void (*on_stop)(int)) {
    static constexpr int signals[] = {SIGINT, SIGTERM};
    std::call_once(installed, [&] {
        stop_callback = on_stop;
        // Not restarted: a wait of the command's own (a poll, a sleep) ends with EINTR and
        // looks at the flag the callback set.
        install(signals, std::size(signals), 0);
    });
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

void record_group(pid_t pid) {
    registry& r = reg();
    std::lock_guard<std::mutex> lock(r.m);
    if (pid <= 0) return;
    r.groups.insert(pid);
    if (r.stopped) kill_group(pid);
}

void forget_group(pid_t pid) {
    registry& r = reg();
    std::lock_guard<std::mutex> lock(r.m);
    r.groups.erase(pid);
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
