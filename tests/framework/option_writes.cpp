// Not a test: a second process for the options store's lock.
//   option_writes write STORE PREFIX COUNT
//     says "ready", waits for a line on its input, then writes the options
//     <PREFIX>1 to <PREFIX><COUNT>, each with the value "value of <key>",
//     waiting for the lock as long as the program does; exits 0 when every
//     write succeeded, else 1, each failed write's error on a line of its
//     own.
//   option_writes hold LOCKFILE
//     takes the lock on the lock file, says "held" and keeps it until its
//     input ends.
#include "framework/KestrovaRoutines.h"
#include "platform/core/Errors.h"
#include "platform/core/FileLock.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void say(const char *word)
{
    std::puts(word);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
            const QString store = QString::fromLocal8Bit(argv[2]);
            const QString prefix = QString::fromLocal8Bit(argv[3]);
            const int count = std::atoi(argv[4]);
            say("ready");
            std::string go;
            std::getline(std::cin, go);
            int failed = 0;
            for (int i = 1; i <= count; ++i) {
                const QString key = prefix + QString::number(i);
                try {
                    fw::WriteOption(store, key, plat::Variant(QStringLiteral("value of ") + key), QStringLiteral("String"));
                } catch (const plat::Exception &e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    ++failed;
                }
            }
            return failed == 0 ? 0 : 1;
        }
        if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
            const auto lock = plat::FileLock::take(QString::fromLocal8Bit(argv[2]), 0600, std::chrono::seconds(30));
            if (!lock) {
                std::fprintf(stderr, "the lock is held by another process\n");
                return 1;
            }
            say("held");
            std::string rest;
            while (std::getline(std::cin, rest)) {
            }
            return 0;
        }
    } catch (const plat::Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
