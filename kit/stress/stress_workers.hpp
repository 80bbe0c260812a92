// Rounds on worker processes, taken in order: run_striped forks `workers` single-threaded
// processes at once (call it while the process has one thread: stress calls it before it
// starts any, and the kit's going-on stop starts none); worker w runs rounds w,
// w + W, w + 2W, ... and sends each round's message (any bytes, kept small) back through a pipe
// of its own, and the calling process takes the messages in round order, so whatever it prints
// is the same for every number of workers. Processes and not threads: starting programs from
// many threads of one process contends in the kernel (the shared address space), separate
// processes do not. A full pipe holds a worker back, so memory stays bounded however far
// ahead one runs. Cost: `workers` forks plus one pipe read per round.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

struct striped_run {
    enum class ending { done, refused, stopped, failed };
    ending how = ending::done;
    std::size_t taken = 0;  // take() calls that returned true
    std::string error;      // failed: why, one line
};

// Runs work(i) for i = 0..count-1 on the workers and take(i, message) here in increasing i.
// take() returning false ends the run (refused); so does *stop becoming non-zero (a signal
// handler's flag; stopped), or a worker that dies, sends a broken message or none within
// round_deadline seconds (failed, with the reason). At the end every worker is told to stop
// (SIGTERM: its stop kills the programs its round has running at once, and it ends after that
// round), and it is given round_deadline seconds (at most 3), then killed, and reaped. work() runs
// in the child with the kit's going-on stop (stop_signal.hpp) for SIGINT and SIGTERM, and must not
// touch standard output; an exception from it ends the worker with its message on standard
// error.
striped_run run_striped(std::size_t count,
                        int workers,
                        double round_deadline,
                        const std::atomic<int>* stop,
                        const std::function<std::string(std::size_t)>& work,
                        const std::function<bool(std::size_t, const std::string&)>& take);
