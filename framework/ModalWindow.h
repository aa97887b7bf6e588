#pragma once
// How the framework's modal windows are run. ShowOptions and ShowAbout hand
// their window to RunModal, which executes it (QDialog::exec) unless a runner
// has been installed: tests install one that drives the window through its
// handlers and closes it, without a nested event loop waiting for a person.
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <functional>
#include <utility>

namespace fw {

using ModalRunner = std::function<int(QDialog &)>;

namespace detail {
inline ModalRunner &modalRunner()
{
    static ModalRunner runner;
    return runner;
}
} // namespace detail

// Installs a runner; an empty one restores exec(). Returns the one it replaced.
inline ModalRunner SetModalRunner(ModalRunner runner)
{
    return std::exchange(detail::modalRunner(), std::move(runner));
}

// The window a modal window is centred on: the active one, or else the
// program's main window (a desktop without a window manager activates none).
inline QWidget *ModalParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

inline int RunModal(QDialog &dialog)
{
    const ModalRunner &runner = detail::modalRunner();
    return runner ? runner(dialog) : dialog.exec();
}

} // namespace fw
