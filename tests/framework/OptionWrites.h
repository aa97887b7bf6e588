#pragma once
// The second process of the options lock tests (option_writes.cpp).
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

// Starts it with the arguments and waits for its first word ("ready" or
// "held"); a failure carries what it wrote to its error output.
inline ::testing::AssertionResult StartOptionWrites(QProcess &process, const QStringList &arguments)
{
    process.start(OPTION_WRITES, arguments);
    if (process.waitForReadyRead(30000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "option_writes " << arguments.join(' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
}
