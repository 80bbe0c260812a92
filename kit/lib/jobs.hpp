// Work spread over threads with results taken in order: run_in_order(count, jobs, work, take)
// calls work(i) for i = 0..count-1 on up to `jobs` threads and take(i) on the calling thread in
// increasing i, each as soon as work(0..i) are done, so whatever take() prints is the same for
// every number of jobs. take() returning false stops the run: no work beyond those already
// started begins, and take() is not called again. At most a bounded window of results (a few per
// job) waits to be taken, so memory does not grow with `count`.
#pragma once

#include <cstddef>
#include <functional>

// Every core the process may use (at least 1).
int all_cores();

// How many results may wait at most for `jobs` workers: work(i) starts only after take(i - w)
// has returned, so results kept in a ring of w slots, slot i % w, never overwrite one another.
std::size_t order_window(int jobs);

// Returns the number of take() calls that returned true. An exception thrown by work(i) is
// thrown again from here when i's turn to be taken comes (take(i) is then not called).
std::size_t run_in_order(std::size_t count,
                         int jobs,
                         const std::function<void(std::size_t)>& work,
                         const std::function<bool(std::size_t)>& take);
