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

#include <algorithm>
#include <vector>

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

// Without a window manager the focus goes nowhere when the window that has it
// goes, and no window of the program hears that it is active again; so the
// program hands it on, as Windows does. That is when a window goes while the
// focus is on it, on a window no longer shown (a pop-up or box of its own,
// gone just before it: a file dialog's path completer closed by the Return
// that chooses the file), or on any pop-up or tool tip. Unless a shown window
// has taken the focus once the going's events are through, it goes to the
// modal window still open, else to the window that was active when the one
// that went came (or to the one active before that, when that has gone too),
// else to its owner: a "Done" box of the progress window, which hides right
// after it, hands it back to the window the user worked in.
class FocusReturn : public QObject {
public:
    explicit FocusReturn(QObject *parent) : QObject(parent) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((e->type() != QEvent::Show && e->type() != QEvent::Hide) || !o->isWidgetType())
            return QObject::eventFilter(o, e);
        auto *w = static_cast<QWidget *>(o);
        if (!w->isWindow() || isTransient(w->windowType()))
            return QObject::eventFilter(o, e);
        if (e->type() == QEvent::Show) {
            remember(w);
        } else {
            const QWindow *focus = QGuiApplication::focusWindow();
            if (w->windowHandle() && focus
                && (focus == w->windowHandle() || !focus->isVisible() || isTransient(focus->type())))
                giveBack(successors(w));
        }
        return QObject::eventFilter(o, e);
    }

private:
    struct Shown {
        QPointer<QWidget> window;
        QPointer<QWidget> activeBefore;   // when it last came
    };

    static bool isTransient(Qt::WindowType type) { return type == Qt::Popup || type == Qt::ToolTip; }

    void remember(QWidget *w)
    {
        // The window of a menu or pop-up that is active is the one it belongs to.
        QWidget *active = QApplication::activeWindow();
        while (active && isTransient(active->windowType()) && active->parentWidget())
            active = active->parentWidget()->window();
        std::erase_if(m_shown, [w](const Shown &s) { return !s.window || s.window == w; });
        m_shown.push_back({w, active == w ? nullptr : active});
    }

    QWidget *activeBefore(const QWidget *w) const
    {
        for (const Shown &s : m_shown)
            if (s.window == w)
                return s.activeBefore;
        return nullptr;
    }

    // The windows that may take the focus after w, in turn: those that were
    // active before it, one before the other, then its owner.
    std::vector<QPointer<QWidget>> successors(const QWidget *w) const
    {
        std::vector<QPointer<QWidget>> out;
        for (QWidget *before = activeBefore(w);
             before && before != w && std::find(out.begin(), out.end(), before) == out.end();
             before = activeBefore(before))
            out.emplace_back(before);
        if (w->parentWidget())
            out.emplace_back(w->parentWidget()->window());
        return out;
    }

    static void giveBack(std::vector<QPointer<QWidget>> successors)
    {
        if (successors.empty())
            return;
        QTimer::singleShot(0, QCoreApplication::instance(), [successors = std::move(successors)] {
            const QWindow *focus = QGuiApplication::focusWindow();
            if (focus && focus->isVisible())
                return;   // something took the focus already
            QWidget *next = QApplication::activeModalWidget();
            for (auto it = successors.begin(); !next && it != successors.end(); ++it)
                if (*it && (*it)->isVisible())
                    next = *it;
            if (next && next->isVisible())
                next->activateWindow();
        });
    }

    std::vector<Shown> m_shown;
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
