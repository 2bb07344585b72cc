// progress: how a run of the comparison goes, told on stderr while it works.
// main starts one for the run, names each phase as it begins and counts the
// poses measured. On a terminal one status line, rewritten in place:
//
//   velloran-compare: measuring, 1234 of 5678 poses, 3.2 s, about 4.1 s left
//
// Elsewhere (a log, a pipe) the same line every STATUS_LOG_EVERY seconds,
// the first after that long, so a short run says nothing.
#ifndef PROGRESS_H
#define PROGRESS_H

#include <stddef.h>            // size_t
#include <atomic>              // std::atomic
#include <chrono>              // std::chrono::steady_clock
#include <condition_variable>  // std::condition_variable
#include <mutex>               // std::mutex
#include <string>              // std::string
#include <thread>              // std::thread

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double STATUS_LOG_EVERY = 10.0;      // seconds between lines when stderr is no terminal
static const double STATUS_TERMINAL_EVERY = 0.2;  // seconds between rewrites of the terminal's line

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The status of one run, and the thread that tells it.
class RunStatus {
  public:
    RunStatus(const char *program, bool quiet);
    // Starts telling, at the pace stderr calls for; quiet, or when no thread
    // can be made for it: tells nothing.
    ~RunStatus();
    // finish().

    void phase(const char *name, size_t total = 0);
    // A new phase of the run; total > 0: it counts that many poses, in done,
    // which starts again from 0.

    void finish(void);
    // Stops telling, and on a terminal clears the line, so that what is
    // printed next starts a line of its own. Called again, does nothing.

    std::atomic<size_t> done;  // the poses of the current phase done so far

  private:
    std::string line(void);
    void tell(void);

    const char *program_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_, phase_start_;
    std::string phase_;
    size_t total_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool changed_ = false;  // a phase began since the line was last shown
    bool shown_ = false;    // the terminal holds a status line
    std::thread thread_;
};

#endif
