/*
 * Checks that ReadLockKeys reports the Caps Lock and Num Lock state in three situations: both off
 * when no display can be reached, the innermost ScopedLockKeys replacement while replacements
 * nest, and the core keyboard's locked modifiers on a private X server. The environment variable
 * that OnOwnXServer reads divides the runs. The no-display case skips where it is set, and the X11
 * case skips where it is not.
 */
#include "platform/sysinfo/LockKeys.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#if KESTROVA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

using namespace plat;

namespace {
bool OnOwnXServer() { return qEnvironmentVariableIsSet("KESTROVA_X11_TEST"); }
}

TEST(LockKeys, BothOffWithoutADisplay)
{
    if (OnOwnXServer())
        GTEST_SKIP() << "this run has a display";
    // With DISPLAY unset, the expected reading is both keys off.
    qunsetenv("DISPLAY");
    EXPECT_EQ(ReadLockKeys(), (LockKeyState{false, false}));
}

TEST(LockKeys, AReplacedStateIsReadUntilItEnds)
{
    const LockKeyState before = ReadLockKeys();
    {
        ScopedLockKeys caps({true, false});
        EXPECT_EQ(ReadLockKeys(), (LockKeyState{true, false}));
        {
            ScopedLockKeys num({false, true});
            EXPECT_EQ(ReadLockKeys(), (LockKeyState{false, true}));
        }
        // Ending the inner scope brings back the outer replacement rather than the real state, so
        // replacements stack.
        EXPECT_EQ(ReadLockKeys(), (LockKeyState{true, false}));
    }
    EXPECT_EQ(ReadLockKeys(), before);
}

#if KESTROVA_HAVE_X11
// Runs only under its own Xvfb (see CMakeLists.txt): it changes the lock state.
TEST(LockKeysX11, FollowTheKeyboardIndicators)
{
    if (!OnOwnXServer())
        GTEST_SKIP() << "needs a display of its own";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Num Lock has no fixed modifier bit, so the bit is asked for here. A result of 0 would mean
    // Num Lock is bound to no modifier, and the steps could not set it.
    const unsigned int numMask = XkbKeysymToModifiers(display, XK_Num_Lock);
    ASSERT_NE(numMask, 0u);
    const unsigned int both = LockMask | numMask;

    const struct {
        unsigned int locked;
        LockKeyState expected;
    } steps[] = {
        {LockMask, {true, false}},
        {numMask, {false, true}},
        {both, {true, true}},
        {0, {false, false}},
    };
    for (const auto &s : steps) {
        // Only the bits in both are touched. Those in s.locked are locked and the rest unlocked,
        // so no step depends on the previous one. XSync makes the server apply the change before
        // the read.
        XkbLockModifiers(display, XkbUseCoreKbd, both, s.locked);
        XSync(display, False);
        EXPECT_EQ(ReadLockKeys(), s.expected) << "locked modifiers " << s.locked;
    }
    XCloseDisplay(display);
}
#endif
