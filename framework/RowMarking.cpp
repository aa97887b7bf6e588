#include "framework/KestrovaUiRoutines.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/ScreenCursor.h"

#include <exception>

namespace fw {

namespace {

const QString kMarkField = QStringLiteral("CHECKED");

void markCurrent(plat::ClientDataSet &table, const QString &mark)
{
    table.edit();
    table.fieldByName(kMarkField)->setValue(plat::Variant(mark));
    table.post();
}

// A record the table refused stays unchanged, so that putting the record
// number back does not try the refused post once more.
void dropRefusedEdit(plat::ClientDataSet &table)
{
    if (table.active() && table.state() != plat::DataSetState::Browse)
        table.cancel();
}

// Runs one step of a routine's closing; the first error of the routine
// (its loop's, else the first closing step's) is the one that goes on.
template <typename F>
void closingStep(std::exception_ptr &error, F step)
{
    try {
        step();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
}

} // namespace

void MarkAllRows(const QString &mark, plat::DataSource &dataSource)
{
    plat::ClientDataSet *table = dataSource.dataSet();
    if (!table || !table->active())
        return;
    table->disableControls();
    std::exception_ptr error;
    int current = 0;
    closingStep(error, [&] {
        current = table->recNo();
        plat::Screen::setCursor(plat::Cursor::HourGlass);
        table->first();
        while (!table->eof()) {
            markCurrent(*table, mark);
            table->next();
        }
    });
    closingStep(error, [&] { dropRefusedEdit(*table); });
    closingStep(error, [&] { table->setRecNo(current); });
    closingStep(error, [&] { table->enableControls(); });
    plat::Screen::setCursor(plat::Cursor::Default);
    if (error)
        std::rethrow_exception(error);
}

void MarkSelectedRows(const QString &mark, plat::DataSource &dataSource, plat::ui::GridTableView &view)
{
    plat::ClientDataSet *table = dataSource.dataSet();
    // A closed table has no record to come back to: nothing happens.
    if (!table || !table->active())
        return;
    view.beginUpdate();
    std::exception_ptr error;
    int current = 0;
    closingStep(error, [&] {
        current = table->recNo();
        plat::Screen::setCursor(plat::Cursor::HourGlass);
        const int count = view.selectedRowCount();
        for (int i = 0; i < count; ++i) {
            view.setFocusedRow(view.selectedRow(i));
            markCurrent(*table, mark);
        }
    });
    closingStep(error, [&] { dropRefusedEdit(*table); });
    closingStep(error, [&] { table->setRecNo(current); });
    closingStep(error, [&] {
        if (table->recordCount() > 0 && view.focusedRowIndex() == current - 1)
            markCurrent(*table, mark);
    });
    closingStep(error, [&] { dropRefusedEdit(*table); });
    view.endUpdate();
    plat::Screen::setCursor(plat::Cursor::Default);
    if (error)
        std::rethrow_exception(error);
}

} // namespace fw
