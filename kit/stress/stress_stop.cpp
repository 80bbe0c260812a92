// The stop signals of stress_stop.hpp: the flag, set by the kit's one stop (stop_signal.hpp);
// kill_child_groups reads /proc/PID/task/*/children and
// kills a child's group only when the child leads it (so a worker process of stress, which
// shares stress's own group, is never hit this way). Cost: O(threads + children) per call.
// Verified by kit/stress/tests/stress_test.cpp and solution_stress_test.cpp.
#include "stress_stop.hpp"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "stop_signal.hpp"

volatile sig_atomic_t stop_signal = 0;

namespace {

void on_stop(int sig) {
    stop_signal = sig;
}

}  // namespace

void catch_stop_signals() {
    stop_on_signals_with(on_stop);
}

void kill_child_groups(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream children(tasks + "/" + e->d_name + "/children");
        for (pid_t child = 0; children >> child;)
            if (child > 0 && getpgid(child) == child) killpg(child, SIGKILL);
    }
    closedir(d);
}
