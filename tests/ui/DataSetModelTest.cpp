// The table model follows the table's notifications.
#include "UiTestSupport.h"

#include "platform/core/Regional.h"
#include "platform/ui/DataSetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using plat::ui::DataSetModel;

namespace {

// Collects what QAbstractItemModelTester reports, so that a broken model
// fails the test instead of only printing.
struct TesterLog {
    // One list shared by every TesterLog. It is a function-local static so the plain function
    // handler can reach it.
    static QStringList &messages()
    {
        static QStringList m;
        return m;
    }
    // Keeps messages from the tester's qt.modeltest categories at warning level or above. Debug
    // output is left out.
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        if (type != QtDebugMsg && ctx.category && QByteArray(ctx.category).startsWith("qt.modeltest"))
            messages() << msg;
    }
    // Clears the list so each test sees only its own reports. The destructor puts the previous
    // handler back, so instances must end in reverse order of creation.
    TesterLog() { messages().clear(); previous = qInstallMessageHandler(handler); }
    ~TesterLog() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// Reads a whole column through the model's display data, so the checks see what a view would show.
QStringList column(const DataSetModel &m, int col)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, col).data().toString();
    return out;
}

} // namespace

TEST(DataSetModel, FollowsAppendsEditsAndDeletes)
{
    TesterLog log;
    auto ds = uitest::MakeTable({"CODE", "NAME"}, {{"A", "Alpha"}, {"B", "Beta"}, {"C", "Gamma"}});
    plat::DataSource src;
    src.setDataSet(ds.get());
    DataSetModel model;
    // In Warning mode, the tester reports broken invariants through the message log, where
    // TesterLog collects them, instead of aborting.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSource(&src);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The record being appended shows as an extra row that reads its buffer.
    ds->append();
    EXPECT_EQ(model.rowCount(), 4);
    // The appending record appears as row 3, one past the three stored rows. insertingRow returns
    // to -1 after the post.
    EXPECT_EQ(model.insertingRow(), 3);
    // A write to the appending row goes into the record's buffer, and the model reads it back
    // before anything is posted.
    model.setValue(3, 0, plat::Variant("D"));
    EXPECT_EQ(model.index(3, 0).data().toString(), QStringLiteral("D"));
    ds->fieldByName("NAME")->setAsString("Delta");
    ds->post();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.insertingRow(), -1);
    EXPECT_EQ(column(model, 0), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(column(model, 1), (QStringList{"Alpha", "Beta", "Gamma", "Delta"}));

    changed.clear();
    model.setValue(1, 1, plat::Variant("Bravo"));           // a row in browse state: posted
    EXPECT_EQ(ds->state(), plat::DataSetState::Browse);
    EXPECT_EQ(ds->valueAt(1, 1).toString(), QStringLiteral("Bravo"));
    // At least one dataChanged is needed so that views repaint the edited cell.
    EXPECT_GE(changed.count(), 1);

    // Record number 1 is the first record, A, as the remaining column shows. Record numbers count
    // from 1 while model rows count from 0.
    ds->setRecNo(1);
    ds->deleteRecord();
    EXPECT_EQ(column(model, 0), (QStringList{"B", "C", "D"}));
    // The insertion counted here comes from the append above, since the spies were set up before
    // it.
    EXPECT_GE(inserted.count(), 1);
    EXPECT_GE(removed.count(), 1);
    EXPECT_EQ(TesterLog::messages(), QStringList());
}

TEST(DataSetModel, CancelledAppendLeavesNoRow)
{
    TesterLog log;
    auto ds = uitest::MakeTable({"CODE"}, {{"A"}});
    DataSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSet(ds.get());
    ds->append();
    // The record being appended already counts as a row, and cancelling takes that row away.
    EXPECT_EQ(model.rowCount(), 2);
    ds->cancel();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(TesterLog::messages(), QStringList());
}

TEST(DataSetModel, DetachedControlsRepaintOnceWhenAttachedAgain)
{
    TesterLog log;
    auto ds = uitest::MakeTable({"CHECKED", "DOCNO"}, {{"T", "1"}, {"T", "2"}, {"T", "3"}});
    DataSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSet(ds.get());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // While controls are disabled, the model emits nothing and reads nothing from the table. The
    // three edits and the delete of record 3 reach it only at enableControls.
    ds->disableControls();
    for (ds->first(); !ds->eof(); ds->next()) {
        ds->edit();
        ds->fieldByName("CHECKED")->setAsString("F");
        ds->post();
    }
    ds->setRecNo(3);
    ds->deleteRecord();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);                        // nothing announced yet
    EXPECT_EQ(model.index(2, 0).data().toString(), QString());   // and nothing read
    ds->enableControls();
    // Re-enabling gives one reset instead of per-record signals. After it, the two records left
    // both read F.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(column(model, 0), (QStringList{"F", "F"}));
    EXPECT_EQ(TesterLog::messages(), QStringList());
}

TEST(DataSetModel, ColumnsFindTheirFieldsWithoutRegardToCaseOnceTheTableHasThem)
{
    TesterLog log;
    plat::ClientDataSet ds;                                 // no fields until its packet comes
    plat::DataSource src;
    src.setDataSet(&ds);
    DataSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSource(&src);
    // Columns named before the table has fields still count, but each maps to field -1 until
    // fields exist.
    model.setColumns({"Code", "companyname", "Missing"});
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.fieldIndexOfColumn(0), -1);

    auto loaded = uitest::MakeTable({"CODE", "CompanyName"}, {{"300-A001", "Asterion Mart"}});
    // Loading a packet gives the table its fields. Code and companyname then match CODE and
    // CompanyName without regard to case, while Missing stays unmatched and reads null.
    ds.setData(loaded->dataPacket());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("300-A001"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("Asterion Mart"));
    EXPECT_TRUE(model.value(0, 2).isNull());
    EXPECT_EQ(model.columnOfField(QStringLiteral("COMPANYNAME")), 1);

    // Another table behind the same source.
    auto other = uitest::MakeTable({"code"}, {{"X"}, {"Y"}});
    // Changing the source's table is enough for the model to follow it, with no call on the model.
    src.setDataSet(other.get());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(TesterLog::messages(), QStringList());
}

TEST(DataSetModel, ValuesShowAsTheFieldsShowThem)
{
    struct Case {
        plat::Variant value;
        const char *text;
    };
    // These settings fix the boolean and date texts, for example 9 March 2024 as 09/03/2024.
    plat::ScopedFormatSettings fs(plat::FormatSettings{});
    const Case cases[] = {
        {plat::Variant::null(), ""},
        {plat::Variant(QStringLiteral("Ok\r\n")), "Ok\r\n"},
        {plat::Variant(42), "42"},
        {plat::Variant(true), "True"},
        {plat::Variant(plat::EncodeDate(2024, 3, 9)), "09/03/2024"},
        {plat::Variant(QByteArray("caf\xe9")), "caf\u00e9"},
    };
    // The byte array holding byte 0xE9 shows as "café", so raw bytes are decoded one byte per
    // character.
    for (const Case &c : cases)
        EXPECT_EQ(DataSetModel::variantText(c.value), QString::fromUtf8(c.text)) << c.text;
}
