// Rows held aside while a table is filled anew: put back, or let go.
#include "TableHelpers.h"

#include <functional>

using namespace plat;
using namespace testutil;

namespace {

// Three rows ordered by CODE, the second current; by QTY they go C, B, A.
void fill(ClientDataSet &d)
{
    declare(d, {text("CODE", 10, true), field("QTY", FieldKind::Integer)});
    d.setIndexFieldNames("CODE");
    addRow(d, {"C", "1"});
    addRow(d, {"A", "3"});
    addRow(d, {"B", "2"});
    // In CODE order the rows are A, B, C, so record 2 makes B current.
    d.setRecNo(2);
}

QString current(const ClientDataSet &d)
{
    return d.fieldByName("CODE")->asString();
}

class HeldRows : public TableTest {
protected:
    void SetUp() override { fill(ds); }
    ClientDataSet ds;
};

TEST_F(HeldRows, HoldingEmptiesTheViewAsEmptyingDoes)
{
    SignalLog log(ds);
    // Holding sends one reset, as emptying does, and leaves an empty table that new rows can go
    // into.
    ds.holdRows();
    EXPECT_EQ(log.take(), QStringList({"reset"}));
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_TRUE(ds.eof());
    addRow(ds, {"X", "9"});
    EXPECT_EQ(column(ds, "CODE"), QStringList({"X"}));
}

TEST_F(HeldRows, WhatFollowsTheFilling)
{
    struct Case {
        const char *name;
        std::function<void(ClientDataSet &)> afterFilling;
        QStringList codes;
        QString current;
    };
    // Each case builds its own table: three rows held, then Y and X added, which sort as X, Y.
    // Putting back drops those new rows and restores A, B, C with B current, in whatever order is
    // active at that point.
    const Case cases[] = {
        {"put back: the old rows, the cursor where it was",
         [](ClientDataSet &d) { d.restoreHeldRows(); }, {"A", "B", "C"}, "B"},
        {"put back while the controls are off, then on again",
         [](ClientDataSet &d) {
             d.disableControls();
             addRow(d, {"W", "8"});
             d.restoreHeldRows();
             d.enableControls();
         },
         {"A", "B", "C"}, "B"},
        {"put back after the order changed",
         [](ClientDataSet &d) {
             d.setIndexFieldNames("QTY");
             d.restoreHeldRows();
         },
         {"C", "B", "A"}, "B"},
        {"let go: the new rows stay, nothing comes back later",
         [](ClientDataSet &d) {
             d.releaseHeldRows();
             d.restoreHeldRows();
         },
         {"X", "Y"}, "X"},
        {"emptied meanwhile: nothing comes back",
         [](ClientDataSet &d) {
             d.emptyDataSet();
             d.restoreHeldRows();
         },
         {}, ""},
        {"held again: the rows held first are gone",
         [](ClientDataSet &d) {
             d.holdRows();
             addRow(d, {"Z", "7"});
             d.restoreHeldRows();
         },
         {"X", "Y"}, "X"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClientDataSet t;
        fill(t);
        t.holdRows();
        addRow(t, {"Y", "5"});
        addRow(t, {"X", "6"});
        c.afterFilling(t);
        EXPECT_EQ(column(t, "CODE"), c.codes);
        EXPECT_EQ(current(t), c.current);
        // Walking record by record must give the same order as the column read, so the cursor
        // agrees with the restored rows.
        EXPECT_EQ(walk(t, "CODE"), c.codes);
    }
}

TEST_F(HeldRows, AnEditUnderWayIsDroppedOnBothSides)
{
    ds.edit();
    ds.fieldByName("QTY")->setAsInteger(42);
    // Holding drops the unposted QTY 42 and leaves the table in Browse.
    ds.holdRows();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    ds.append();
    ds.fieldByName("CODE")->setAsString("N");
    // Putting back drops the unposted N as well; QTY reads 3, 2, 1 for A, B, C, so 42 never
    // reached the held rows.
    ds.restoreHeldRows();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(column(ds, "QTY"), QStringList({"3", "2", "1"}));
}

} // namespace
