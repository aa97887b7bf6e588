#pragma once
// The state of the Caps Lock and Num Lock keys, for the status bar. Qt has no
// such call; on X11 the keyboard's indicators say it. The display connection
// is opened on the first read and kept; without an X display (offscreen,
// Wayland without XWayland, no libX11 at build time) both keys read off.
// UI thread only.
namespace plat {

struct LockKeyState {
    bool caps = false;
    bool num = false;
    bool operator==(const LockKeyState &) const = default;
};

LockKeyState ReadLockKeys();

// Replaces what ReadLockKeys returns for the lifetime of the object (tests).
class ScopedLockKeys {
public:
    explicit ScopedLockKeys(LockKeyState state);
    ~ScopedLockKeys();
    ScopedLockKeys(const ScopedLockKeys &) = delete;
    ScopedLockKeys &operator=(const ScopedLockKeys &) = delete;

private:
    bool m_hadPrevious;
    LockKeyState m_previous;
};

} // namespace plat
