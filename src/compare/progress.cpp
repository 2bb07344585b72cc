// progress: the status line and the thread that keeps it.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/progress.h"

#include <signal.h>      // sigfillset, pthread_sigmask
#include <stdio.h>       // fprintf, snprintf, fflush
#include <unistd.h>      // isatty, STDERR_FILENO
#include <system_error>  // std::system_error, when the thread cannot be made

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Seconds between two instants.
static double seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The clock started, and the thread too unless quiet.
RunStatus::RunStatus(const char *program, bool quiet)
    : done(0), program_(program), terminal_(isatty(STDERR_FILENO) != 0), start_(std::chrono::steady_clock::now()),
      phase_start_(start_), phase_("starting")
{
    if (quiet)
        return;
    try {
        thread_ = std::thread(&RunStatus::tell, this);
    } catch (const std::system_error &) {
        // No room for the thread (under a limit on memory): the run goes on untold.
    }
}

RunStatus::~RunStatus()
{
    finish();
}

// The name, the count and the phase's own clock, under the lock.
void RunStatus::phase(const char *name, size_t total)
{
    std::lock_guard<std::mutex> lock(mutex_);
    phase_ = name;
    total_ = total;
    done = 0;
    phase_start_ = std::chrono::steady_clock::now();
    changed_ = true;
    if (terminal_)
        wake_.notify_all();  // a new phase shows at once
}

// The thread told to stop, joined, and the terminal's line cleared.
void RunStatus::finish(void)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (shown_) {
        fputs("\r\033[K", stderr);
        fflush(stderr);
        shown_ = false;
    }
}

// Phase, poses done of all, elapsed, and the time left as the phase's pace
// so far puts it; called under the lock.
std::string RunStatus::line(void)
{
    auto now = std::chrono::steady_clock::now();
    char text[160];
    size_t done_now = done;
    if (total_ > 0 && done_now > 0 && done_now < total_) {
        double left = seconds(phase_start_, now) * (double)(total_ - done_now) / (double)done_now;
        snprintf(text, sizeof text, "%s: %s, %zu of %zu poses, %.1f s, about %.1f s left", program_,
                 phase_.c_str(), done_now, total_, seconds(start_, now), left);
    } else if (total_ > 0) {
        snprintf(text, sizeof text, "%s: %s, %zu of %zu poses, %.1f s", program_, phase_.c_str(), done_now, total_,
                 seconds(start_, now));
    } else {
        snprintf(text, sizeof text, "%s: %s, %.1f s", program_, phase_.c_str(), seconds(start_, now));
    }
    return text;
}

// The thread: on a terminal the line rewritten every STATUS_TERMINAL_EVERY
// and at each new phase, elsewhere a line every STATUS_LOG_EVERY, until
// finish; it takes no signal.
void RunStatus::tell(void)
{
    // Every signal is left to the program's own threads: the files writer
    // holds the ending signals off while it notes its temporaries, and a
    // signal taken here meanwhile would come past that.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    double every = terminal_ ? STATUS_TERMINAL_EVERY : STATUS_LOG_EVERY;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (terminal_) {
            fprintf(stderr, "\r%s\033[K", line().c_str());
            fflush(stderr);
            shown_ = true;
        }
        changed_ = false;
        wake_.wait_for(lock, std::chrono::duration<double>(every),
                       [this] { return stop_ || (terminal_ && changed_); });
        if (stop_)
            break;
        if (!terminal_) {
            fprintf(stderr, "%s\n", line().c_str());
            fflush(stderr);
        }
    }
}
