#pragma once
// Failures of the system calls behind plat::WriteFileWhole, made to order:
// while a FileFault lives, the chosen call of one step fails with the chosen
// errno, and every other call goes to the system. One FileFault at a time.
#include "platform/core/WholeFile.h"

#include <cerrno>
#include <cstddef>
#include <optional>
#include <unistd.h>

enum class FileStep { Open, Write, Fchmod, Fsync, Close, Rename };

inline const char *StepName(FileStep step)
{
    switch (step) {
    case FileStep::Open: return "open";
    case FileStep::Write: return "write";
    case FileStep::Fchmod: return "fchmod";
    case FileStep::Fsync: return "fsync";
    case FileStep::Close: return "close";
    case FileStep::Rename: return "rename";
    }
    return "?";
}

class FileFault {
public:
    // The nth call of step fails with err. With step Write and a byte budget,
    // writes take bytes until the budget is spent and then fail, as on a disk
    // that fills up in the middle of the file.
    FileFault(FileStep step, int err, int nth = 1, std::optional<std::size_t> writeBudget = std::nullopt)
        : m_saved(plat::fileCalls())
    {
        state() = {step, err, nth, writeBudget, {}, 0};
        plat::FileCalls &calls = plat::fileCalls();
        calls.open = [](const char *p, int f, mode_t m) { return fails(FileStep::Open) ? -1 : system().open(p, f, m); };
        calls.write = [](int fd, const void *b, size_t n) -> ssize_t {
            State &s = state();
            if (s.step == FileStep::Write && s.budget) {
                if (*s.budget == 0) {
                    errno = s.err;
                    return -1;
                }
                const ssize_t done = system().write(fd, b, n < *s.budget ? n : *s.budget);
                if (done > 0)
                    *s.budget -= std::size_t(done);
                return done;
            }
            return fails(FileStep::Write) ? -1 : system().write(fd, b, n);
        };
        calls.fchmod = [](int fd, mode_t m) { return fails(FileStep::Fchmod) ? -1 : system().fchmod(fd, m); };
        calls.fsync = [](int fd) { return fails(FileStep::Fsync) ? -1 : system().fsync(fd); };
        // A failing close still closes, as the system's does.
        calls.close = [](int fd) {
            const bool fail = fails(FileStep::Close);
            const int r = system().close(fd);
            if (fail)
                errno = state().err;
            return fail ? -1 : r;
        };
        calls.rename = [](const char *a, const char *b) { return fails(FileStep::Rename) ? -1 : system().rename(a, b); };
        state().system = m_saved;
    }
    ~FileFault() { plat::fileCalls() = m_saved; }
    FileFault(const FileFault &) = delete;
    FileFault &operator=(const FileFault &) = delete;

    // How many calls of the failing step were made.
    static int Calls() { return state().calls; }

private:
    struct State {
        FileStep step;
        int err;
        int nth;
        std::optional<std::size_t> budget;
        plat::FileCalls system;
        int calls;
    };
    static State &state()
    {
        static State s{};
        return s;
    }
    static const plat::FileCalls &system() { return state().system; }
    static bool fails(FileStep step)
    {
        State &s = state();
        if (s.step != step)
            return false;
        if (++s.calls != s.nth)
            return false;
        errno = s.err;
        return true;
    }

    plat::FileCalls m_saved;
};
