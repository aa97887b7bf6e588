#include "platform/ui/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace plat {

namespace {

Cursor g_cursor = Cursor::Default;

Qt::CursorShape shapeOf(Cursor c)
{
    return c == Cursor::SqlWait ? Qt::BusyCursor : Qt::WaitCursor;
}

} // namespace

Cursor Screen::cursor()
{
    return g_cursor;
}

// Exactly one override cursor of ours is up while the value is not Default,
// whatever the order of the calls.
void Screen::setCursor(Cursor c)
{
    if (c == g_cursor)
        return;
    const Cursor before = g_cursor;
    g_cursor = c;
    if (c == Cursor::Default)
        QGuiApplication::restoreOverrideCursor();
    else if (before == Cursor::Default)
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(c)));
    else
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(c)));
}

} // namespace plat
