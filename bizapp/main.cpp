// kestrova-bizapp: the admin tool of the stand-in accounting server.
#include "bizapp/Admin.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = bizapp::runAdmin(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return rc;
}
