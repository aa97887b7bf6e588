// Not a test: saves a value into a file with one saver, over and over, until
// it is killed. After its first save it writes one line to its output, so
// that whoever kills it knows the loop runs.
//   save_loop SAVER FILE
#include "Savers.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const Saver *saver = nullptr;
    for (const Saver &s : Savers())
        if (qstrcmp(s.name, argv[1]) == 0)
            saver = &s;
    if (!saver)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    for (long i = 0;; ++i) {
        // Values of changing length, so that a cut file would show.
        saver->save(path, ValueOfSave(i));
        if (i == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
