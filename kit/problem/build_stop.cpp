// Stopping treekit build on SIGINT or SIGTERM (see build_stop.hpp).
#include "build_stop.hpp"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

int wake[2] = {-1, -1};
// Written by the handler and read by other code, hence the type a signal handler may safely set.
volatile sig_atomic_t stop_signal = 0;

// Does only what is allowed in a signal handler: the signal is stored before the byte is written,
// so the watcher finds it set when it wakes. If the pipe cannot be written, the process exits at
// once, with 130 for SIGINT.
void on_stop(int sig) {
    stop_signal = sig;
    const char c = 1;
    if (write(wake[1], &c, 1) < 0) _exit(128 + sig);
}

// The processes whose parent is this one.
std::vector<pid_t> children() {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    const pid_t self = getpid();
    while (dirent* e = readdir(d)) {
        const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
        // Names that are not numbers, such as "self", give 0 and are skipped.
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The program name stands in parentheses and may itself hold spaces or ")", so fields are
        // read after the last one: "12 (a) b) S 7" gives state S and parent 7.
        const std::size_t close = line.rfind(')');
        int ppid = 0;
        char state = 0;
        if (close != std::string::npos &&
            std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == self)
            out.push_back(pid);
    }
    closedir(d);
    return out;
}

void remove_temporaries(const std::string& dir, const std::string& mark) {
    std::error_code ec;
    // A folder that cannot be opened sets `ec` and gives an empty loop.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(mark) != std::string::npos) fs::remove(e.path(), ec);
}

void watch(const problem* p) {
    char c = 0;
    // A read interrupted by a signal returns -1 and is tried again.
    while (read(wake[0], &c, 1) < 0) {
    }
    for (int sig : {SIGTERM, SIGKILL}) {
        for (pid_t pid : children()) {
            // The group first, then the process itself, in case it does not lead its own group
            // yet.
            kill(-pid, sig);
            kill(pid, sig);
        }
        // At most 100 waits of 10 ms, cut short once no child is left; SIGKILL then goes to a
        // newly read list.
        for (int i = 0; i < 100 && sig == SIGTERM && !children().empty(); ++i) usleep(10000);
    }
    sweep_build_leftovers(*p);
    std::fprintf(stderr, "treekit build: stopped by %s\n",
                 stop_signal == SIGINT ? "SIGINT" : "SIGTERM");
    _exit(128 + stop_signal);
}

}  // namespace

void sweep_build_leftovers(const problem& p) {
    remove_temporaries(tests_dir(p), ".treekit-new-");
    remove_temporaries(cache_dir(p) + "/compiled", ".new-");
    remove_temporaries(cache_dir(p) + "/statement", ".pdf.new");
}

bool build_stopping() {
    return stop_signal != 0;
}

void stop_build_on_signals(const problem& p) {
    // The pipe and its reader exist before the handlers do; without a pipe the signals keep their
    // default action.
    if (pipe(wake) != 0) return;
    std::thread(watch, &p).detach();
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// pause returns after each handled signal, so the loop goes back to waiting until the watcher ends
// the process.
int unless_stopped(int status) {
    while (stop_signal != 0) pause();
    return status;
}
