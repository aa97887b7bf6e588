#pragma once
// What the tests of verification, posting and marking share: the program's
// main window, progress window and data module for the whole run on a
// stand-in company in a scratch folder, a fresh demo company and options
// store for every test, scripted dialogs, files in either layout, and the
// posted documents read back from the company database as text.
#include "ImportTestLines.h"

#include "bizapp/CallLog.h"
#include "bizapp/Company.h"
#include "import/ImportWindow.h"
#include "platform/core/Regional.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridTableView.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace acttest {

extern const QString kSamples;

using testsupport::column;
using testsupport::settle;
using testsupport::writeLines;

// The posted documents of the company, one text per document:
// "DocNo|DocDate|Code|Project|Description|DocAmt" and then per line
// "  ItemCode|Qty|UOM|Disc|Tax|Amount|TaxAmt|Project|Location|UnitPrice|TaxInclusive|Description2",
// NULL for a column without a value.
QStringList postedDocuments();
// The rows of one statement's result, columns joined by "|"; none for a
// statement without a result (an INSERT).
QStringList rowsOf(const QString &sql);

// The full stop settings with yyyy-MM-dd dates.
plat::FormatSettings isoDateSettings();

class ImportRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The import window that the main window's menu entry of that text opens.
    TImportWindow *openFromMenu(const QString &entryText);
    // Answers the two prompts of "&Get File" with the files and clicks it.
    void load(TImportWindow *w, const QString &header, const QString &detail);
    void loadSamples(TImportWindow *w);
    // A header and a detail file in the window's layout; returns nothing,
    // loads them into the window.
    void loadLines(TImportWindow *w, const std::vector<imptest::HeaderFields> &headers,
                   const std::vector<imptest::DetailFields> &details);
    // An "Invoice 2..." window loaded with one document of that number, or
    // nothing (and a failure) when none opens.
    TImportWindow *openInvoiceWithDocument(const QString &docNo);
    // Waits until the main window has the focus; whether it has.
    static bool waitForMainFocus();

    void setOption(const QString &key, const QString &value);
    void removeOption(const QString &key);

    // Clicks "&Verify    " with the call log on; the statements it sent.
    // The main window's activation checks the login first, outside the log.
    static QStringList verify(TImportWindow *w);

    // Moves the documents table to the document of that number (first match).
    static void goToDocument(TImportWindow *w, const QString &docNo);
    // The lines' values of one field, over all documents in table order.
    static QStringList allLines(TImportWindow *w, const char *field);

    // Runs f once, queued, at the next message processing: during a run,
    // that is the first document's progress step.
    static void duringNextMessages(std::function<void()> f);

    plat::ScopedFormatSettings settings{isoDateSettings()};
    QTemporaryDir dir;
    QString store;
    plat::ScriptedDialogs *dialogs = nullptr;
};

} // namespace acttest
