#include "platform/ui/Application.h"

#include "platform/core/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace plat {

namespace {

// Turns Qt's status tips into the application's current hint: a control with
// a hint sets it when the pointer enters, and Qt sends an empty tip when the
// pointer leaves it.
class HintFilter : public QObject {
public:
    explicit HintFilter(Application *app) : QObject(app), m_app(app) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::StatusTip)
            m_app->setHint(static_cast<QStatusTipEvent *>(e)->tip());
        return QObject::eventFilter(o, e);
    }

private:
    Application *m_app;
};

// When a window of the program that has the focus goes (a dialog returns, a
// message box is closed), its owner gets the focus back, as on Windows. A
// window manager does that by itself; without one the focus would go nowhere
// and the owner would never hear that it is active again. A window whose
// pop-up has the focus, or had it and went just before it (a file dialog's
// path completer, closed by the Return that chooses the file), has it too.
class FocusReturn : public QObject {
public:
    explicit FocusReturn(QObject *parent) : QObject(parent) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Hide && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            const QWindow *focus = QGuiApplication::focusWindow();
            const bool transientFocus = focus && (focus->type() == Qt::Popup || focus->type() == Qt::ToolTip);
            if (w->isWindow() && w->windowHandle() && focus
                && (focus == w->windowHandle() || !focus->isVisible() || transientFocus)
                && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip && w->parentWidget())
                giveBack(w->parentWidget()->window());
        }
        return QObject::eventFilter(o, e);
    }

private:
    static void giveBack(QWidget *owner)
    {
        QTimer::singleShot(0, owner, [owner = QPointer<QWidget>(owner)] {
            const QWindow *focus = QGuiApplication::focusWindow();
            if (focus && focus->isVisible())
                return;   // something took the focus already
            QWidget *next = QApplication::activeModalWidget();
            if (!next)
                next = owner;
            if (next && next->isVisible())
                next->activateWindow();
        });
    }
};

} // namespace

struct Application::Impl {
    QString title;
    QString hint;
    bool terminated = false;
};

Application &Application::instance()
{
    static Application *app = new Application();
    return *app;
}

Application::Application() : d(new Impl)
{
    if (auto *core = QCoreApplication::instance()) {
        setParent(core);
        core->installEventFilter(new HintFilter(this));
        core->installEventFilter(new FocusReturn(this));
        if (auto *disp = QAbstractEventDispatcher::instance(core->thread()))
            connect(disp, &QAbstractEventDispatcher::aboutToBlock, this, &Application::idle);
        d->title = QCoreApplication::applicationName();
    }
}

Application::~Application() { delete d; }

QString Application::title() const { return d->title; }

void Application::setTitle(const QString &title)
{
    // Kept here only: as Qt's display name it would be appended to every
    // window's caption.
    d->title = title;
}

QString Application::hint() const { return d->hint; }

void Application::setHint(const QString &hint)
{
    if (hint == d->hint)
        return;
    d->hint = hint;
    emit hintChanged(hint);
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

void Application::terminate()
{
    d->terminated = true;
    QCoreApplication::quit();
    // quit() does nothing before the loop runs; a queued call ends it as soon
    // as it starts.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

bool Application::terminated() const { return d->terminated; }

int Application::run()
{
    if (d->terminated)
        return 0;
    return QCoreApplication::exec();
}

void Application::handleException(const std::exception_ptr &e)
{
    Dialogs::current().showError(QApplication::activeWindow(), MessageOf(e));
}

bool Application::guard(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}

} // namespace plat
