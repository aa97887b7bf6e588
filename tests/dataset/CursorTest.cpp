// Cursor, states, events and the change signals that views follow.
#include "TableHelpers.h"

using namespace plat;
using namespace testutil;

namespace {

// Fixture table: three rows A, B, C with QTY 1, 2, 3; CODE is required and 10 characters wide.
class CursorTest : public TableTest {
protected:
    void SetUp() override
    {
        declare(ds, {text("CODE", 10, true), field("QTY", FieldKind::Integer)});
        addRow(ds, {"A", "1"});
        addRow(ds, {"B", "2"});
        addRow(ds, {"C", "3"});
    }
    // Reads CODE from whatever record the cursor is on.
    QString current() const { return ds.fieldByName("CODE")->asString(); }
    ClientDataSet ds;
};

TEST_F(CursorTest, MovesAndEndFlags)
{
    struct Step {
        const char *name;
        std::function<void(ClientDataSet &)> op;
        int recNo;
        bool bof, eof;
    };
    // The steps run in order on one table, so each expected value depends on the step before it;
    // recNo counts from 1, and setRecNo(9) on three rows leaves the cursor at 3.
    const Step steps[] = {
        {"first", [](ClientDataSet &d) { d.first(); }, 1, true, false},
        {"next", [](ClientDataSet &d) { d.next(); }, 2, false, false},
        {"last", [](ClientDataSet &d) { d.last(); }, 3, false, true},
        {"next at end", [](ClientDataSet &d) { d.next(); }, 3, false, true},
        {"prior", [](ClientDataSet &d) { d.prior(); }, 2, false, false},
        {"prior", [](ClientDataSet &d) { d.prior(); }, 1, false, false},
        {"prior at start", [](ClientDataSet &d) { d.prior(); }, 1, true, false},
        {"set recNo", [](ClientDataSet &d) { d.setRecNo(3); }, 3, false, false},
        {"recNo out of range", [](ClientDataSet &d) { d.setRecNo(9); }, 3, false, false},
    };
    for (const Step &s : steps) {
        s.op(ds);
        EXPECT_EQ(ds.recNo(), s.recNo) << s.name;
        EXPECT_EQ(ds.bof(), s.bof) << s.name;
        EXPECT_EQ(ds.eof(), s.eof) << s.name;
    }
    // Moving the cursor about does not reorder anything: a full walk still gives A, B, C.
    EXPECT_EQ(walk(ds, "CODE"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(CursorTest, EmptyTable)
{
    // An empty table reports recNo 0 with both bof and eof set.
    ds.emptyDataSet();
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.deleteRecord(); }), "Cannot perform this operation on an empty dataset");
    // Calling edit on an empty table puts it in Insert state rather than Edit.
    ds.edit();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
}

TEST_F(CursorTest, EventsOfAppendAndPost)
{
    QStringList log;
    // Each handler logs its name; onNewRecord fills QTY, and beforePost supplies the required
    // CODE, which is why post succeeds without the test setting CODE itself.
    ds.beforeInsert = [&](ClientDataSet &) { log << "beforeInsert"; };
    ds.onNewRecord = [&](ClientDataSet &d) {
        log << "onNewRecord";
        d.fieldByName("QTY")->setAsInteger(7);
    };
    ds.afterScroll = [&](ClientDataSet &) { log << "afterScroll"; };
    ds.beforePost = [&](ClientDataSet &d) {
        log << "beforePost";
        d.fieldByName("CODE")->setAsString("D");
    };
    ds.afterPost = [&](ClientDataSet &) { log << "afterPost"; };
    ds.append();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    // The appended record has no position until it is posted, so recNo reads -1; after post it
    // becomes record 4.
    EXPECT_EQ(ds.recNo(), -1);
    ds.post();
    EXPECT_EQ(log, (QStringList{"beforeInsert", "onNewRecord", "afterScroll", "beforePost", "afterPost"}));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.fieldByName("QTY")->asInteger(), 7);
}

TEST_F(CursorTest, MovingOffAnEditedRecordPostsIt)
{
    ds.first();
    ds.edit();
    ds.fieldByName("QTY")->setAsInteger(10);
    // Moving off a record in Edit posts it first, so QTY 10 is kept and the state is back to
    // Browse.
    ds.next();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(column(ds, "QTY"), (QStringList{"10", "2", "3"}));

    ds.append();
    ds.fieldByName("QTY")->setAsInteger(4);
    // The new record has a change but no CODE, so the post forced by the move fails; the record
    // stays open in Insert state.
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.first(); }), "Field 'CODE' must have a value");
    EXPECT_EQ(ds.state(), DataSetState::Insert);
}

TEST_F(CursorTest, MovingOffAnUntouchedNewRecordDropsIt)
{
    ds.append();
    // This appended record was never changed, so moving away drops it instead of posting it.
    ds.first();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(CursorTest, CancelRestoresRecordAndPosition)
{
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName("CODE")->setAsString("X");
    // Cancel puts back B; cancelling an append returns the cursor to record 2, where it was
    // before.
    ds.cancel();
    EXPECT_EQ(current(), "B");
    ds.append();
    ds.cancel();
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(CursorTest, InsertGoesBeforeTheCurrentRecord)
{
    ds.setRecNo(2);
    // insert places the new record before record 2, and after post the cursor stays on it at
    // position 2.
    ds.insert();
    ds.fieldByName("CODE")->setAsString("AB");
    ds.post();
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(column(ds, "CODE"), (QStringList{"A", "AB", "B", "C"}));
    ds.first();
    ds.insert();
    ds.fieldByName("CODE")->setAsString("0");
    ds.post();
    EXPECT_EQ(column(ds, "CODE"), (QStringList{"0", "A", "AB", "B", "C"}));

    // Many inserts at one place use up the room between two records.
    ds.setRecNo(2);
    // Each new record goes in at position 2 before the previous one, so QTY reads 40 down to 1
    // after the first row "0", whose QTY is empty. Index 40 holds 1, then come A (1), AB (empty),
    // B (2) and C (3).
    for (int i = 1; i <= 40; ++i) {
        ds.insert();
        ds.fieldByName("QTY")->setAsInteger(i);
        ds.fieldByName("CODE")->setAsString("n");
        ds.post();
    }
    const QStringList qty = column(ds, "QTY");
    EXPECT_EQ(qty.mid(0, 3), (QStringList{"", "40", "39"}));
    EXPECT_EQ(qty.mid(40), (QStringList{"1", "1", "", "2", "3"}));   // the last insert, then A, AB, B, C
}

TEST_F(CursorTest, DeleteKeepsThePosition)
{
    ds.setRecNo(2);
    // Deleting record 2 leaves the cursor at position 2, now C; deleting C, the last record, moves
    // the cursor back to A.
    ds.deleteRecord();
    EXPECT_EQ(current(), "C");
    ds.deleteRecord();
    EXPECT_EQ(current(), "A");
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_F(CursorTest, ValueAtReadsWithoutMovingAndSetValueAtPosts)
{
    ds.first();
    // valueAt takes a row index from 0 and a field index; row 3 is past the three rows, so it
    // gives Null, and the cursor stays on record 1.
    EXPECT_EQ(ds.valueAt(2, 0), Variant("C"));
    EXPECT_EQ(ds.valueAt(3, 0).type(), VarType::Null);
    EXPECT_EQ(ds.recNo(), 1);
    // setValueAt moves to row 1, which is record 2, writes the value and posts it, so the table is
    // back in Browse.
    ds.setValueAt(1, 1, Variant(20));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.valueAt(1, 1), Variant(20));
    // Writing null to the required CODE fails, the table returns to Browse, and row 0 keeps "A".
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.setValueAt(0, 0, Variant::null()); }), "Field 'CODE' must have a value");
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.valueAt(0, 0), Variant("A"));
}

// A freed row's slot serves the next new row; its identity must not.
TEST_F(CursorTest, ARowKeepsItsIdentityThroughEditsAndMovesAndNoOtherRowGetsIt)
{
    // With the order by CODE, row indexes follow the sorted order, and each rowIdAt reads that
    // row's identity.
    ds.setIndexFieldNames("CODE");
    const quint64 a = ds.rowIdAt(0), b = ds.rowIdAt(1), c = ds.rowIdAt(2);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    ds.setRecNo(1);
    ds.edit();
    ds.fieldByName("CODE")->setAsString("D");   // moves A to the end
    ds.post();
    EXPECT_EQ(column(ds, "CODE"), (QStringList{"B", "C", "D"}));
    // After the edit moves A to the end, its identity moves with it: index 2 now has a and index 0
    // has b.
    EXPECT_EQ(ds.rowIdAt(2), a);
    EXPECT_EQ(ds.rowIdAt(0), b);

    ds.setRecNo(1);
    ds.deleteRecord();
    addRow(ds, {"A", "9"});
    EXPECT_EQ(column(ds, "CODE"), (QStringList{"A", "C", "D"}));
    // B's row is deleted and A is added again; the new row must get a fresh identity, not b's.
    EXPECT_NE(ds.rowIdAt(0), b) << "the deleted row's identity came back";
    EXPECT_NE(ds.rowIdAt(0), 0u);
    // An index past the last row gives 0, which no real row has here.
    EXPECT_EQ(ds.rowIdAt(3), 0u) << "outside the table";
}

TEST_F(CursorTest, SignalsInVisiblePositions)
{
    // SignalLog collects what the table sends; take returns what has arrived since the previous
    // take, so each case sees only its own signals.
    SignalLog log(ds);
    struct Case {
        const char *name;
        std::function<void(ClientDataSet &)> op;
        QStringList expected;
    };
    // Positions in the signals count from 0: "current 1" is record 2, and "inserted 3-3" is the
    // new fourth row. fields(1) is QTY, and posting an edit sends "changed" again before the state
    // change.
    const Case cases[] = {
        {"first", [](ClientDataSet &d) { d.first(); }, {"current 0"}},
        {"next", [](ClientDataSet &d) { d.next(); }, {"current 1"}},
        {"edit", [](ClientDataSet &d) { d.edit(); }, {"state edit"}},
        {"set field", [](ClientDataSet &d) { d.fields(1)->setAsInteger(9); }, {"changed 1"}},
        {"post edit", [](ClientDataSet &d) { d.post(); }, {"changed 1", "state browse"}},
        {"append", [](ClientDataSet &d) { d.append(); }, {"current -1", "state insert"}},
        {"post insert", [](ClientDataSet &d) {
             d.fields(0)->setAsString("D");
             d.post();
         }, {"inserted 3-3", "current 3", "state browse"}},
        {"delete", [](ClientDataSet &d) { d.deleteRecord(); }, {"removed 3-3", "current 2"}},
        {"empty", [](ClientDataSet &d) { d.emptyDataSet(); }, {"reset"}},
    };
    for (const Case &c : cases) {
        c.op(ds);
        EXPECT_EQ(log.take(), c.expected) << c.name;
    }
}

TEST_F(CursorTest, DisabledControlsHearNothingUntilOneResetAtTheLastEnable)
{
    SignalLog log(ds);
    // Disabling twice means the first enable only brings the count down to one; nothing is sent
    // until the second enable, and then a single reset covers every change.
    ds.disableControls();
    ds.disableControls();
    addRow(ds, {"D", "4"});
    ds.first();
    ds.edit();
    ds.fields(1)->setAsInteger(5);
    ds.post();
    ds.deleteRecord();
    ds.enableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    EXPECT_EQ(log.take(), QStringList());
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(log.take(), QStringList{"reset"});
    // D was added, then A was edited and deleted, which leaves B, C, D.
    EXPECT_EQ(column(ds, "CODE"), (QStringList{"B", "C", "D"}));
}

TEST_F(CursorTest, ClosedTable)
{
    // A closed table counts no records and refuses to move; reopening keeps the two field
    // definitions but not the rows.
    ds.close();
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(messageOf<EDatabaseError>([&] { ds.first(); }), "Cannot perform this operation on a closed dataset");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(ds.fieldCount(), 2);
}

} // namespace
