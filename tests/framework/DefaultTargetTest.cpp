// Runs as a program file with an extension (".bin"), so that the store's
// default name, the program file without its extension, is a file of its own.
#include "framework/KestrovaRoutines.h"

#include "StoreFile.h"
#include "platform/dataset/ClientDataSet.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SaveDataSetXml, ABlankNameWritesToTheProgramFileWithoutItsExtension)
{
    const QString program = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(program.endsWith(".bin")) << program.toStdString();
    const QString target = program.chopped(4);
    QFile::remove(target);

    QTemporaryDir dir;
    const QString store = dir.filePath("store");
    const QByteArray packet = StoreText({{1, "String", "TaxCodeSR", "SR"}, {2, "String", "TaxCodeZRL", "ZRL"}});
    testsupport::writeBytes(store, packet);
    plat::ClientDataSet t;
    t.loadFromFile(store);

    fw::SaveDataSetXml(t, " \t ");
    const QByteArray written = testsupport::readBytes(target);
    QFile::remove(target);
    EXPECT_EQ(written, packet);
}
