// A window with a document grid (check box, memo pop-up, date, lookup and
// currency columns, footer, row indicator) and a lookup editor whose
// drop-down shows a customers' view with a footer. With --screenshots DIR it
// saves the screen as DIR/ui-grid.png, then types into the lookup editor and
// saves DIR/ui-lookup.png with the drop-down open, and quits.
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/LookupComboBox.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace plat;
using namespace plat::ui;

namespace {

// Only the Bcd amount column passes a scale. Every other call keeps the default 0.
void addField(ClientDataSet &ds, const char *name, FieldKind kind, int size, int scale = 0)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.kind = kind;
    f.size = size;
    f.scale = scale;
    ds.addField(f);
}

// Builds three string columns and ten rows. Every CurrencyCode is the same placeholder text, so
// that column only shows centred alignment. The cursor ends on the first row.
void fillCustomers(ClientDataSet &ds)
{
    addField(ds, "CODE", FieldKind::String, 10);
    addField(ds, "CompanyName", FieldKind::String, 100);
    addField(ds, "CurrencyCode", FieldKind::String, 6);
    ds.createDataSet();
    const char *rows[][2] = {
        {"300-A001", "Asterion Mart"}, {"300-A002", "Avonlea Provisions"}, {"300-B001", "Bellwood Grocers"},
        {"300-B002", "Brightwater Trading"}, {"300-C001", "Cassia Stores"}, {"300-C002", "Corriban Minimarket"},
        {"400-D001", "Dunmore Wholesale"}, {"400-E001", "Elmstead Retail"}, {"400-F001", "Fairhaven Supplies"},
        {"500-G001", "Glenrock Traders"},
    };
    for (auto &r : rows) {
        ds.append();
        ds.fieldByName("CODE")->setAsString(r[0]);
        ds.fieldByName("CompanyName")->setAsString(r[1]);
        ds.fieldByName("CurrencyCode")->setAsString("----");
        ds.post();
    }
    ds.first();
}

// Each row fills every field except DocKey, which the grid keeps as a hidden sort column.
void fillDocuments(ClientDataSet &ds)
{
    addField(ds, "Checked", FieldKind::String, 1);
    addField(ds, "Status", FieldKind::Memo, 0);
    addField(ds, "DocKey", FieldKind::Integer, 0);
    addField(ds, "DOCNO", FieldKind::String, 20);
    addField(ds, "DOCDATE", FieldKind::Date, 0);
    addField(ds, "CODE", FieldKind::String, 10);
    addField(ds, "COMPANYNAME", FieldKind::String, 100);
    addField(ds, "DOCAMT", FieldKind::Bcd, 16, 2);
    ds.createDataSet();
    const char *rows[][6] = {
        {"T", "Ok\r\n", "IV-240301", "300-A001", "R10023", "1250.40"},
        {"T", "Ok\r\n", "IV-240302", "300-B002", "R10077", "980.00"},
        {"F", "No Company Code Found\r\nNo Item Code Found\r\n", "IV-240303", "", "R19999", "312.75"},
        {"T", "Document Already Existed\r\n", "IV-240304", "300-C001", "R10102", "4410.10"},
        {"T", "Ok\r\n", "IV-240305", "400-D001", "R20001", "77.95"},
        {"F", "No Item Code Found\r\n", "IV-240306", "400-E001", "R20015", "-45.00"},
        {"T", "Ok\r\n", "IV-240307", "500-G001", "R30003", "15020.00"},
    };
    // The day starts at 1 and rises once per appended row, so the seven documents get consecutive
    // days of one month.
    int day = 1;
    for (auto &r : rows) {
        ds.append();
        ds.fieldByName("Checked")->setAsString(r[0]);
        // The status texts end in CR LF, and the third row holds two lines, so the memo pop-up has
        // multi-line content to show.
        ds.fieldByName("Status")->setAsString(r[1]);
        ds.fieldByName("DocNo")->setAsString(r[2]);
        ds.fieldByName("DocDate")->setAsDateTime(EncodeDate(2024, 3, day++));
        ds.fieldByName("Code")->setAsString(r[3]);
        // The fifth entry of each row, such as R10023, goes into the company-name field, which the
        // grid captions "Retailer".
        ds.fieldByName("CompanyName")->setAsString(r[4]);
        // Amounts are stored as text into a Bcd field of scale 2. One row is negative so the
        // footer sum covers a negative value.
        ds.fieldByName("DocAmt")->setAsString(r[5]);
        ds.post();
    }
    ds.first();
}

void saveScreen(const QString &file)
{
    // Grabbing window 0 captures the whole primary screen, not only the demo window. A failed save
    // only logs a warning and does not stop the run.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(file))
        qWarning("could not write %s", qPrintable(file));
}

} // namespace

// With an argument list ending in "--screenshots" and nothing after it, the i + 1 bound check
// fails, shotDir stays empty and the demo runs interactively until closed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Application::instance().setTitle(QStringLiteral("Kestrova Financial Accounting Mirandel Text Import"));
    QString shotDir;
    const QStringList args = app.arguments();
    if (const int i = args.indexOf(QStringLiteral("--screenshots")); i >= 0 && i + 1 < args.size())
        shotDir = args[i + 1];

    ClientDataSet customers, documents;
    fillCustomers(customers);
    fillDocuments(documents);
    DataSource dsCustomers, dsMain;
    dsCustomers.setDataSet(&customers);
    dsCustomers.setAutoEdit(false);
    dsMain.setDataSet(&documents);

    // The customers' view definition, never shown itself.
    GridTableView gvARCustomer;
    gvARCustomer.setDataSource(&dsCustomers);
    GridColumn *cCode = gvARCustomer.addColumn("gvARCustomerCode", "CODE");
    cCode->setCaption("Code");
    cCode->setWidth(102);
    cCode->setFooterSummary(SummaryKind::Count);
    GridColumn *cName = gvARCustomer.addColumn("gvARCustomerCompanyName", "CompanyName");
    cName->setCaption("Company Name");
    cName->setWidth(238);
    // The footer cell is painted by hand. It fills the bounds with the painter's current brush and
    // writes the view's current filter text in bold blue. Setting done marks the cell as handled
    // by this callback.
    cName->onCustomDrawFooterCell = [](GridTableView &view, GridColumn &, FooterCellPaint &cell) {
        QPainter &p = *cell.painter;
        p.fillRect(cell.bounds, p.brush());
        QFont f = p.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::blue);
        p.drawText(cell.textRect, Qt::AlignLeft | Qt::AlignVCenter, view.filterText());
        cell.done = true;
    };
    GridColumn *cCur = gvARCustomer.addColumn("gvARCustomerCurrency", "CurrencyCode");
    cCur->setCaption("Currency");
    cCur->setWidth(54);
    cCur->setAlignment(Qt::AlignCenter);
    // Loops from 0 because every column in this view gets a centred header.
    for (int i = 0; i < gvARCustomer.columnCount(); ++i)
        gvARCustomer.column(i)->setHeaderAlignment(Qt::AlignCenter);
    gvARCustomer.setColumnAutoWidth(true);
    gvARCustomer.setFooterVisible(true);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Invoice 2 - New..."));
    auto *lay = new QVBoxLayout(&window);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *gvMain = new GridTableView(&window);
    gvMain->setDataSource(&dsMain);
    // These editor items are plain locals that the columns only point to, so they must stay alive
    // while the grid is in use.
    CheckBoxItem check;
    MemoPopupItem memo;
    memo.setImmediatePost(true);
    DateItem date;
    CurrencyItem money;
    LookupComboBoxItem codeLookup;
    auto &lp = codeLookup.properties();
    lp.setView(&gvARCustomer);
    lp.setKeyFieldNames("Code");
    // The list column and the key field both refer to the customers' code, so a picked row writes
    // its code back into the document's CODE cell.
    lp.setListFieldItem(gvARCustomer.getColumnByFieldName("Code"));
    lp.setDropDownSizeable(true);
    lp.setDropDownWidth(400);
    lp.setImmediatePost(true);

    GridColumn *ch = gvMain->addColumn("gvMainChecked", "CHECKED");
    ch->setCaption(QString());
    ch->setWidth(26);
    ch->setProperties(&check);
    GridColumn *st = gvMain->addColumn("gvMainStatus", "STATUS");
    st->setWidth(63);
    st->setProperties(&memo);
    st->setEditable(false);
    GridColumn *dd = gvMain->addColumn("gvMainDocDate", "DocDate");
    dd->setCaption("Date");
    dd->setWidth(77);
    dd->setProperties(&date);
    dd->setEditable(false);
    GridColumn *dn = gvMain->addColumn("gvMainDocNo", "DocNo");
    dn->setCaption("Doc No.");
    dn->setWidth(107);
    dn->setEditable(false);
    dn->setFooterSummary(SummaryKind::Count, "# doc(s)");
    GridColumn *cd = gvMain->addColumn("gvMainCode", "CODE");
    cd->setCaption("Code");
    cd->setWidth(60);
    cd->setProperties(&codeLookup);
    GridColumn *cn = gvMain->addColumn("gvMainCompanyName", "COMPANYNAME");
    cn->setCaption("Retailer");
    cn->setWidth(189);
    cn->setEditable(false);
    GridColumn *am = gvMain->addColumn("gvMainDocAmt", "DocAmt");
    am->setCaption("Amount");
    am->setWidth(99);
    am->setProperties(&money);
    am->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    am->setEditable(false);
    // Uses a positive;negative format. With the seven sample amounts the sum is 22006.20, so the
    // footer shows it with thousands grouping and two decimals.
    am->setFooterSummary(SummaryKind::Sum, "#,0.00;-#,0.00");
    // Hidden and kept out of customization, so DocKey serves only for ordering.
    GridColumn *key = gvMain->addColumn("gvMainDocKey", "DOCKEY");
    key->setVisible(false);
    key->setVisibleForCustomization(false);
    key->setSort(0);
    // Starts at 1 so the check box column, column 0, keeps its default header alignment. Its
    // caption is empty anyway.
    for (int i = 1; i < gvMain->columnCount(); ++i)
        gvMain->column(i)->setHeaderAlignment(Qt::AlignCenter);
    gvMain->setMultiSelect(true);
    gvMain->setIncrementalSearch(true);
    gvMain->setCellHints(true);
    gvMain->setGoToNextCellOnEnter(true);
    gvMain->setFocusCellOnCycle(true);
    gvMain->setRowIndicatorVisible(true);
    gvMain->setGridLines(GridLines::Vertical);
    gvMain->setColumnAutoWidth(true);
    gvMain->setFooterVisible(true);
    lay->addWidget(gvMain, 1);

    auto *panel = new QWidget(&window);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(217, 234, 247));
    panel->setPalette(pal);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);
    // The ampersand gives the label a mnemonic. The buddy set below moves focus to the lookup
    // editor when it is used.
    auto *label = new QLabel(QStringLiteral("P&roject"), panel);
    auto *edCustomer = new LookupComboBox(panel);
    auto &ep = edCustomer->properties();
    // Copies the grid lookup's settings (view, key field, list column, drop-down size) into the
    // standalone editor, so both open the same customers' view.
    ep = lp;
    edCustomer->setFixedWidth(120);
    label->setBuddy(edCustomer);
    // Stretch factors 1 and 3 split the free width so the label and editor sit at about a quarter
    // of the way across the panel.
    row->addStretch(1);
    row->addWidget(label);
    row->addWidget(edCustomer);
    row->addStretch(3);
    lay->addWidget(panel);

    // Moves the current record, and the next line marks another row selected as well. Multi-select
    // is on, so both highlights appear in the first screenshot.
    documents.setRecNo(2);
    gvMain->setRowSelected(3, true);
    window.resize(900, 360);
    window.move(40, 30);
    window.show();

    if (!shotDir.isEmpty()) {
        QDir().mkpath(shotDir);
        // The timers are parented to the window, and the lambdas capture main's locals by
        // reference. This works because app.exec below runs inside main while those locals still
        // exist.
        QTimer::singleShot(700, &window, [&] {
            saveScreen(shotDir + QStringLiteral("/ui-grid.png"));
            edCustomer->setFocus();
            // Typing "300-" matches the first six customer codes, so the second shot shows a
            // filtered drop-down with the typed text in its footer.
            QTest::keyClicks(edCustomer->lineEdit(), "300-");
            QTimer::singleShot(700, &window, [&] {
                saveScreen(shotDir + QStringLiteral("/ui-lookup.png"));
                app.quit();
            });
        });
    }
    // Without --screenshots no timer is started, and the event loop runs until the window is
    // closed.
    return app.exec();
}
