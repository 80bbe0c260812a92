// run_in_order of jobs.hpp: worker threads take the next index from a shared counter, bounded by
// a window past the last index taken; the calling thread waits for each index in turn and takes
// it. One mutex and two condition variables; with one job everything runs on the calling
// thread. Cost: count calls of work and take plus O(jobs) threads. Verified by
// kit/lib/tests/kit_lib_test.cpp (order for 1..8 jobs under uneven work, the stop, the window).
#include "jobs.hpp"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

int all_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::size_t order_window(int jobs) {
    return static_cast<std::size_t>(std::max(jobs, 1)) * 4;
}

std::size_t run_in_order(std::size_t count,
                         int jobs,
                         const std::function<void(std::size_t)>& work,
                         const std::function<bool(std::size_t)>& take) {
    std::size_t kept = 0;
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
            if (!take(i)) return kept;
            ++kept;
        }
        return kept;
    }
    const std::size_t window = order_window(jobs);
    std::mutex m;
    std::condition_variable may_start, may_take;
    std::size_t next = 0;   // the next index to start
    std::size_t taken = 0;  // indices below it have been taken
    bool stop = false;
    std::vector<char> done(window, 0);
    std::vector<std::exception_ptr> failed(window);

    auto worker = [&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            may_start.wait(lock, [&] { return stop || next >= count || next < taken + window; });
            if (stop || next >= count) return;
            const std::size_t i = next++;
            lock.unlock();
            std::exception_ptr e;
            try {
                work(i);
            } catch (...) {
                e = std::current_exception();
            }
            lock.lock();
            done[i % window] = 1;
            failed[i % window] = e;
            may_take.notify_one();
        }
    };
    const int threads =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), count));
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

    std::exception_ptr rethrow;
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> lock(m);
            may_take.wait(lock, [&] { return done[i % window] != 0; });
            done[i % window] = 0;
            rethrow = failed[i % window];
            failed[i % window] = nullptr;
        }
        bool go_on = false;
        if (!rethrow) {
            try {
                go_on = take(i);
            } catch (...) {
                rethrow = std::current_exception();
            }
        }
        std::lock_guard<std::mutex> lock(m);
        if (!go_on) {
            stop = true;
            may_start.notify_all();
            break;
        }
        ++kept;
        taken = i + 1;
        may_start.notify_all();
    }
    for (std::thread& t : pool) t.join();
    if (rethrow) std::rethrow_exception(rethrow);
    return kept;
}
