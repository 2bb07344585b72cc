// The exit layer without a display: which extension notices reach standard
// error, and what the first ending signal leaves behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <string>
#include <type_traits>

#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>

#include "platform/i_exit.h"
#include "platform/i_system.h"

namespace {

// Xlib's default extension handler reads only the display's name, so a
// zeroed display record with a name stands in for a connection.
struct FakeDisplay {
    std::remove_pointer_t<_XPrivDisplay> record{};
    FakeDisplay() { record.display_name = const_cast<char *>(":fake"); }
    Display *get() { return reinterpret_cast<Display *>(&record); }
};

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
        EXPECT_EQ(stderr_of_missing("RANDR"),
                  "Xlib:  extension \"RANDR\" missing on display \":fake\".\n")
            << installs << " install(s)";
    }
}

// The first signal decides the status and asks for the close; a second one,
// of another kind, changes neither.
TEST(CatchSignalsDeathTest, FirstSignalSetsTheStatusAndTheCloseRequest)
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
                if (i_exit_status() != 0 || i_close_requested)
                    _exit(2);
                raise(c.first);
                raise(c.second);
                if (!i_close_requested)
                    _exit(3);
                i_end_if_signalled();
                _exit(4);
            },
            testing::ExitedWithCode(c.status), "")
            << "signal " << c.first;
    }
}

}  // namespace
