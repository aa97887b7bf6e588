#pragma once
// Each test gets its own stand-in folder (a fresh demo company on first use)
// and talks to the server the way the program does: late-bound, by name.
#include "bizapp/BizApp.h"
#include "platform/automation/Automation.h"
#include "platform/core/Currency.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class BizAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static plat::Variant server();
    // The packet of DBManager.Execute for sql (passed by reference, as the program does), loaded.
    static std::unique_ptr<plat::ClientDataSet> query(const plat::Variant &server, const QString &sql);
    // The values of one field over all rows of the statement's result, as text.
    static QStringList queryColumn(const QString &sql, const QString &field);
    static int count(const QString &table);

    QTemporaryDir m_dir;

private:
    QByteArray m_oldHome;
};

struct LineIn {
    QString item;
    plat::Currency qty;
    QString uom;
    plat::Currency amount;
    plat::Currency taxAmt;
};

struct DocIn {
    QString docNo;
    QDate date;
    QString code;
    plat::Currency docAmt;
    std::vector<LineIn> lines;
};

struct PostOptions {
    bool isNBoolean = true;
    QString project;
    QString location;
};

// The posting sequence of the import window: Find, both DataSets.Find, per
// document New, master puts, per line Append/puts/Post, a rounding line
// appended and not posted when the lines miss DocAmt, Save; Close at the end
// in any case. Every put goes through a fresh FindField.
void postDocuments(const plat::Variant &server, const QString &type, const std::vector<DocIn> &docs,
                   const PostOptions &options = {});

plat::Currency money(double amount);   // rounded to 4 places

using testsupport::column;
using testsupport::messageOf;
