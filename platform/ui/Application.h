#pragma once
// The application object of the program, over QApplication: title, current hint
// (from Qt's status tips), idle notification, message processing, termination,
// and the default exception handler that every event handler runs inside.
//
// Call order: construct once after QApplication; windows connect to its signals.
// Invariant: no exception leaves guard(); its message goes to a message box
// through the dialogs seam.
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>

namespace plat {

class Application : public QObject {
    Q_OBJECT
public:
    static Application &instance();

    QString title() const;
    void setTitle(const QString &title);
    QString hint() const;
    void setHint(const QString &hint);       // emits hintChanged on a change

    void processMessages();                  // runs pending events, returns
    void terminate();                        // ends the message loop, no message
    bool terminated() const;
    // Runs the message loop; returns at once when terminate() came first.
    int run();

    // Shows the error's message in an error box (through Dialogs).
    void handleException(const std::exception_ptr &e);
    // Runs fn; any exception goes to handleException. Returns false when one did.
    bool guard(const std::function<void()> &fn);

signals:
    void hintChanged(const QString &hint);
    void idle();                             // the event loop is about to wait

private:
    Application();
    ~Application() override;
    struct Impl;
    Impl *d;
};

// Wraps a handler so that it runs inside Application::guard:
//   connect(btn, &QPushButton::clicked, this, guarded([this] { btnPostClick(); }));
// A handler that takes none of the signal's arguments is called without them.
template <typename F>
auto guarded(F fn)
{
    return [fn](auto &&...args) {
        Application::instance().guard([&] {
            if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
                fn(args...);
            else
                fn();
        });
    };
}

} // namespace plat
