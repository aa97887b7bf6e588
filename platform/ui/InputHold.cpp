/*
 * An application-wide event filter that drops user input (mouse buttons, wheel, keys, shortcuts,
 * context menus, input method, touch, tablet, drag and drop) aimed at one window or anything
 * inside it. Input to a QDialog inside that window passes. The filter is installed for exactly the
 * object's lifetime.
 */
#include "platform/ui/InputHold.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

namespace plat::ui {

namespace {

bool isUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QObject *window) : m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputHold::eventFilter(QObject *target, QEvent *e)
{
    // Once the window is destroyed, the QPointer is null and every event passes.
    if (!m_window || !isUserInput(e->type()))
        return false;
    // Walks up from the target. Reaching the window first drops the event. Reaching a dialog first
    // lets it through, so a dialog parented to the window keeps its input. A target outside the
    // window never reaches it and passes.
    for (QObject *o = target; o; o = o->parent()) {
        if (o == m_window)
            return true;
        if (qobject_cast<QDialog *>(o))
            return false;
    }
    return false;
}

} // namespace plat::ui
