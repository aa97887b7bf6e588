#pragma once
// How the framework's modal windows are run. ShowOptions and ShowAbout hand
// their window to RunModal, which executes it (QDialog::exec) unless a runner
// has been installed: tests install one that drives the window through its
// handlers and closes it, without a nested event loop waiting for a person.
#include <QDialog>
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

inline int RunModal(QDialog &dialog)
{
    const ModalRunner &runner = detail::modalRunner();
    return runner ? runner(dialog) : dialog.exec();
}

} // namespace fw
