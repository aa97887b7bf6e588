/*
 * Reports the Caps Lock and Num Lock states. When ScopedLockKeys has set a process-wide override,
 * that override is returned; otherwise, in X11 builds, the state comes from XKB indicator bits
 * read through one display connection made on first use. Overrides nest: each ScopedLockKeys saves
 * the override it replaced and restores it when destroyed, so nested ones must end in reverse
 * order.
 */
#include "LockKeys.h"

#include <optional>

#if KESTROVA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace plat {
namespace {

std::optional<LockKeyState> &lockOverride()
{
    // Empty while no ScopedLockKeys is alive.
    static std::optional<LockKeyState> o;
    return o;
}

#if KESTROVA_HAVE_X11
// One connection for the life of the process, with the indicator bits of the
// two keys as the keyboard map names them.
class XkbIndicators {
public:
    XkbIndicators()
    {
        int major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbLibraryVersion(&major, &minor))
            return;
        int opcode = 0, event = 0, error = 0;
        m_display = XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &opcode);
        if (!m_display)
            return;
        // A key whose indicator the keyboard map does not name gets mask 0 and always reads off.
        m_capsMask = indicatorMask("Caps Lock");
        m_numMask = indicatorMask("Num Lock");
    }
    ~XkbIndicators()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XkbIndicators(const XkbIndicators &) = delete;
    XkbIndicators &operator=(const XkbIndicators &) = delete;

    LockKeyState read() const
    {
        unsigned int state = 0;
        // Both keys read off when there is no display or the query fails.
        if (!m_display || XkbGetIndicatorState(m_display, XkbUseCoreKbd, &state) != Success)
            return {};
        return {(state & m_capsMask) != 0, (state & m_numMask) != 0};
    }

private:
    unsigned int indicatorMask(const char *name) const
    {
        // Passing True looks up an existing atom only; a name the server does not know gives None
        // instead of creating one.
        const Atom atom = XInternAtom(m_display, name, True);
        int index = -1;
        Bool on = False, real = False;
        XkbIndicatorMapRec map{};
        if (atom == None || !XkbGetNamedIndicator(m_display, atom, &index, &on, &map, &real) || index < 0
            || index >= XkbNumIndicators)
            return 0;
        return 1u << index;
    }

    Display *m_display = nullptr;
    unsigned int m_capsMask = 0;
    unsigned int m_numMask = 0;
};
#endif

} // namespace

LockKeyState ReadLockKeys()
{
    if (lockOverride())
        return *lockOverride();
#if KESTROVA_HAVE_X11
    // Created on the first call that finds no override and kept until the process ends.
    static const XkbIndicators indicators;
    return indicators.read();
#else
    return {};
#endif
}

ScopedLockKeys::ScopedLockKeys(LockKeyState state)
    : m_hadPrevious(lockOverride().has_value()), m_previous(lockOverride().value_or(LockKeyState{}))
{
    lockOverride() = state;
}

ScopedLockKeys::~ScopedLockKeys()
{
    if (m_hadPrevious)
        lockOverride() = m_previous;
    else
        lockOverride().reset();
}

} // namespace plat
