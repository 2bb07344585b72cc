// The exit layer without a display: which extension notices reach standard
// error, which protocol errors end the run, and what an ending signal does
// before and after the library is up.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/extensions/Xext.h>

#include "platform/i_exit.h"
#include "platform/i_system.h"

namespace {

// Xlib's default extension handler and its error texts read only the
// display's name and its (empty) lists of extensions, so a zeroed display
// record with a name stands in for a connection. Its resource range is the
// one Xvfb gives its second client.
struct FakeDisplay {
    _XDisplay record{};
    FakeDisplay()
    {
        record.display_name = const_cast<char *>(":fake");
        record.resource_base = 0x400000;
        record.resource_mask = 0x1fffff;
    }
    Display *get()
    {
        return &record;
    }
};

const XID OWN_WINDOW = 0x400003;
const XID OTHER_WINDOW = 0x200003;

std::string stderr_of_missing(const char *extension)
{
    FakeDisplay display;
    testing::internal::CaptureStderr();
    XMissingExtension(display.get(), extension);
    return testing::internal::GetCapturedStderr();
}

// Only the DGA probe's notice is dropped; any other still shows, also after a
// second install (which must not make the handler forward to itself).
TEST(WatchDisplay, DropsOnlyTheMissingDgaNotice)
{
    for (int installs = 1; installs <= 2; installs++) {
        i_watch_display();
        EXPECT_EQ(stderr_of_missing("XFree86-DGA"), "") << installs << " install(s)";
        EXPECT_EQ(stderr_of_missing("RANDR"), "Xlib:  extension \"RANDR\" missing on display \":fake\".\n")
            << installs << " install(s)";
    }
}

// Hands a protocol error to the handler i_watch_display installed.
void report_error(unsigned char code, XID resource)
{
    i_watch_display();
    XErrorHandler handler = XSetErrorHandler(NULL);
    XSetErrorHandler(handler);
    FakeDisplay display;
    XErrorEvent error = {};
    error.type = 0;
    error.display = display.get();
    error.error_code = code;
    error.request_code = X_WarpPointer;
    error.resourceid = resource;
    handler(display.get(), &error);
}

// A vanished window or drawable of the program's own ends the run with the
// one line; any other error is one line, and the run goes on.
TEST(WatchDisplayDeathTest, OwnWindowGoneEndsAnyOtherErrorIsOneLine)
{
    struct Case {
        const char *what;
        unsigned char code;
        XID resource;
        bool ends;
    };
    const Case cases[] = {
        {"own window", BadWindow, OWN_WINDOW, true},
        {"own drawable", BadDrawable, OWN_WINDOW, true},
        {"another client's window", BadWindow, OTHER_WINDOW, false},
        {"another kind of error about an own window", BadMatch, OWN_WINDOW, false},
    };
    const int GOES_ON = 7;
    for (const Case &c : cases) {
        if (c.ends) {
            EXPECT_EXIT(
                {
                    report_error(c.code, c.resource);
                    _exit(GOES_ON);
                },
                testing::ExitedWithCode(1), testing::Eq(I_WINDOW_GONE_TEXT "\n"))
                << c.what;
            continue;
        }
        testing::internal::CaptureStderr();
        report_error(c.code, c.resource);
        std::string line = testing::internal::GetCapturedStderr();
        char resource[32];
        snprintf(resource, sizeof resource, "0x%lx", c.resource);
        EXPECT_THAT(line, testing::AllOf(testing::EndsWith("\n"), testing::HasSubstr(resource))) << c.what;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << c.what << ": one line";
    }
}

void sleep_ms(long ms)
{
    const struct timespec gap = {ms / 1000, ms % 1000 * 1000 * 1000};
    nanosleep(&gap, NULL);
}

// Waits up to a few seconds for the signal thread to ask for the close.
bool close_requested_soon(void)
{
    for (int i = 0; i < 500 && !i_close_requested; i++)
        sleep_ms(10);
    return i_close_requested;
}

// Once the library is up, the first signal decides the status and asks for
// the close; a second one, of another kind, changes neither. Before, a
// signal ends the process there and then with 128 plus its number.
TEST(CatchSignalsDeathTest, FirstSignalClosesOnceUpEndsAtOnceBefore)
{
    struct Case {
        int first, second, status;
    };
    const Case cases[] = {
        {SIGINT, SIGTERM, 130},
        {SIGTERM, SIGHUP, 143},
        {SIGHUP, SIGINT, 129},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                i_catch_signals();
                i_library_up();
                if (i_exit_status() != 0 || i_close_requested)
                    _exit(2);
                kill(getpid(), c.first);
                if (!close_requested_soon())
                    _exit(3);
                kill(getpid(), c.second);
                sleep_ms(200);  // time for a wrong second signal to do harm
                i_end_if_signalled();
                _exit(4);
            },
            testing::ExitedWithCode(c.status), "")
            << "signal " << c.first << " once up";
        EXPECT_EXIT(
            {
                i_catch_signals();
                kill(getpid(), c.first);
                sleep(5);
                _exit(4);
            },
            testing::ExitedWithCode(c.status), "")
            << "signal " << c.first << " before the library is up";
    }
}

}  // namespace
