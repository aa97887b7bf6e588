#include "framework/fmOptionsUnit.h"

#include "framework/KestrovaRoutines.h"
#include "framework/ModalWindow.h"
#include "platform/core/Errors.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/GridTableView.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <memory>

namespace fw {

namespace {

// The number the next new record takes, worked out before it is inserted.
int NextSeq = 0;

const QString kSeq = QStringLiteral("SEQ");
const QString kType = QStringLiteral("TYPE");
const QString kDescription = QStringLiteral("DESCRIPTION");
const QString kContent = QStringLiteral("CONTENT");
const QString kIcon = QStringLiteral("Icon");
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

QString contentText(const plat::Variant &v)
{
    return plat::ui::DataSetModel::variantText(v);
}

// CONTENT keeps what these editors edit as text: a whole number in decimal,
// a date as dd/MM/yyyy. Text that is no number or date opens an empty editor
// and stays as it is unless the user changes the value.
class ContentSpinItem : public plat::ui::SpinItem {
public:
    using SpinItem::SpinItem;
    void setEditorValue(QWidget *editor, const plat::Variant &v) const override
    {
        bool ok = false;
        const int n = contentText(v).trimmed().toInt(&ok);
        SpinItem::setEditorValue(editor, ok ? plat::Variant(n) : plat::Variant::null());
    }
    plat::Variant editorValue(QWidget *editor) const override
    {
        const plat::Variant v = SpinItem::editorValue(editor);
        return v.isEmptyOrNull() ? v : plat::Variant(QString::number(v.toInt()));
    }
};

class ContentDateItem : public plat::ui::DateItem {
public:
    using DateItem::DateItem;
    QString displayText(const plat::Variant &v) const override { return contentText(v); }
    void setEditorValue(QWidget *editor, const plat::Variant &v) const override
    {
        const QDate date = QDate::fromString(contentText(v).trimmed(), kDateFormat);
        DateItem::setEditorValue(editor, date.isValid() ? plat::Variant(plat::DateTime::fromQDate(date))
                                                        : plat::Variant::null());
    }
    plat::Variant editorValue(QWidget *editor) const override
    {
        const plat::Variant v = DateItem::editorValue(editor);
        return v.isEmptyOrNull() ? v : plat::Variant(v.toDateTime().date().toString(kDateFormat));
    }
};

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    const auto fail = [&] {
        return plat::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw fail();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fail();
    return bytes;
}

class UpdateLock {
public:
    explicit UpdateLock(plat::ui::GridTableView *view) : m_view(view) { m_view->beginUpdate(); }
    ~UpdateLock() { m_view->endUpdate(); }
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

private:
    plat::ui::GridTableView *m_view;
};

template <typename F>
bool guard(F fn)
{
    return plat::Application::instance().guard(fn);
}

} // namespace

TfmOptions::TfmOptions(QWidget *parent) : QDialog(parent)
{
    using namespace plat;
    using namespace plat::ui;

    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(494, 368);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    cdsOptions = new ClientDataSet(this);
    cdsOptions->setObjectName(QStringLiteral("cdsOptions"));
    const auto field = [](const QString &name, FieldKind kind, int size, const QString &label) {
        FieldDef def;
        def.name = name;
        def.kind = kind;
        def.size = size;
        def.displayLabel = label;
        return def;
    };
    FieldDef type = field(kType, FieldKind::String, 10, QStringLiteral("Type"));
    type.defaultValue = Variant(QStringLiteral("String"));
    for (const FieldDef &def : {field(kSeq, FieldKind::Integer, 0, QString()), type,
                                field(kDescription, FieldKind::String, 200, QStringLiteral("Description")),
                                field(kContent, FieldKind::Blob, 0, QStringLiteral("Content"))})
        cdsOptions->addField(def);
    cdsOptions->setIndexFieldNames(kSeq);
    cdsOptions->beforeInsert = [this](ClientDataSet &ds) { cdsOptionsBeforeInsert(ds); };
    cdsOptions->onNewRecord = [this](ClientDataSet &ds) { cdsOptionsNewRecord(ds); };
    cdsOptions->afterPost = [this](ClientDataSet &ds) { cdsOptionsAfterPost(ds); };

    dsOptions = new DataSource(this);
    dsOptions->setObjectName(QStringLiteral("dsOptions"));
    dsOptions->setDataSet(cdsOptions);

    cxER = new QObject(this);
    cxER->setObjectName(QStringLiteral("cxER"));
    cxEditRepositoryString = new MemoItem(cxER);
    cxEditRepositoryInteger = new ContentSpinItem(cxER);
    cxEditRepositoryDate = new ContentDateItem(cxER);
    cxEditRepositoryDate->setDisplayFormat(kDateFormat);
    cxEditRepositoryMemo = new MemoPopupItem(cxER);
    cxEditRepositoryMemo->setScrollBars(true);
    cxEditRepositoryMemo->setWordWrap(false);
    cxEditRepositoryBlob = new BlobItem(cxER);
    cxEditRepositoryBlob->onButtonClick = [this](int button) {
        guard([&] { cxEditRepositoryBlobPropertiesButtonClick(button); });
    };
    m_typeList = new ComboBoxItem(this);
    m_typeList->setItems({QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Date"),
                          QStringLiteral("Memo"), QStringLiteral("Icon"), QStringLiteral("Bitmap"),
                          QStringLiteral("JPG"), QStringLiteral("GIF"), QStringLiteral("Blob")});

    // cxGrid1 with its one level cxGL, which shows this view.
    cxTVOptions = new GridTableView(this);
    cxTVOptions->setObjectName(QStringLiteral("cxTVOptions"));
    cxTVOptions->setGeometry(0, 0, 494, 326);
    cxTVOptions->setDataSource(dsOptions);
    cxTVOptions->setKeyFieldNames(kSeq);
    cxTVOptions->setColumnAutoWidth(true);
    cxTVOptions->setNavigatorVisible(true);
    GridNavigator *nav = cxTVOptions->navigator();
    for (NavigatorButton b : {NavigatorButton::First, NavigatorButton::Prior, NavigatorButton::Next,
                              NavigatorButton::Last, NavigatorButton::Append, NavigatorButton::Delete,
                              NavigatorButton::Edit, NavigatorButton::Post, NavigatorButton::Cancel})
        nav->setButtonVisible(b, true);
    for (NavigatorButton b : {NavigatorButton::PriorPage, NavigatorButton::NextPage, NavigatorButton::Insert,
                              NavigatorButton::Refresh})
        nav->setButtonVisible(b, false);
    cxTVOptions->setCellHints(true);
    cxTVOptions->setFocusFirstCellOnNewRecord(true);
    cxTVOptions->setGoToNextCellOnEnter(true);
    cxTVOptions->setIncrementalSearch(true);
    cxTVOptions->setImmediateEditor(false);
    cxTVOptions->setBuiltInMenus(true);
    cxTVOptions->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    cxTVOptions->setInserting(true);
    cxTVOptions->setRowIndicatorVisible(true);

    const auto addColumn = [this](const QString &name, const QString &field, const QString &caption, int width) {
        GridColumn *c = cxTVOptions->addColumn(name, field);
        c->setCaption(caption);
        c->setWidth(width);
        c->setHeaderAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        return c;
    };
    cxTVOptionsSEQ = addColumn(QStringLiteral("cxTVOptionsSEQ"), kSeq, QStringLiteral("SEQ"), 30);
    cxTVOptionsTYPE = addColumn(QStringLiteral("cxTVOptionsTYPE"), kType, QStringLiteral("Type"), 50);
    cxTVOptionsTYPE->setProperties(m_typeList);
    cxTVOptionsDESCRIPTION =
        addColumn(QStringLiteral("cxTVOptionsDESCRIPTION"), kDescription, QStringLiteral("Description"), 125);
    cxTVOptionsCONTENT = addColumn(QStringLiteral("cxTVOptionsCONTENT"), kContent, QStringLiteral("Content"), 273);
    cxTVOptionsCONTENT->onGetProperties = [this](GridColumn &, int row) {
        return cxTVOptionsCONTENTGetProperties(row);
    };
    cxTVOptionsCONTENT->onGetPropertiesForEdit = [this](GridColumn &, int row) {
        return cxTVOptionsCONTENTGetPropertiesForEdit(row);
    };
    connect(cxTVOptions, &QAbstractItemView::clicked, this, [this] { guard([this] { cxTVOptionsCellClick(); }); });

    BtnCommit = new QPushButton(QStringLiteral("&Ok"), this);
    BtnCommit->setObjectName(QStringLiteral("BtnCommit"));
    BtnCommit->setGeometry((494 - 75) / 2, 326 + (368 - 326 - 25) / 2, 75, 25);
    BtnCommit->setCursor(Qt::PointingHandCursor);
    BtnCommit->setAutoDefault(false);
    connect(BtnCommit, &QPushButton::clicked, this, &QDialog::accept);

    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);
}

TfmOptions::~TfmOptions()
{
    qApp->removeEventFilter(this);
    // The view goes before the table it shows.
    delete cxTVOptions;
}

void TfmOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    scheduleOpen();
}

void TfmOptions::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    scheduleOpen();
}

// The store opens once the window is on the screen, outside the paint itself,
// so that an error box does not open in the middle of painting.
void TfmOptions::scheduleOpen()
{
    if (m_openTried || m_openScheduled)
        return;
    m_openScheduled = true;
    QMetaObject::invokeMethod(this, [this] { guard([this] { FormPaint(); }); }, Qt::QueuedConnection);
}

void TfmOptions::FormPaint()
{
    if (cdsOptions->active() || m_openTried)
        return;
    m_openTried = true;
    openStore();
}

void TfmOptions::openStore()
{
    if (!QFileInfo::exists(lDBXMLFile)) {
        cdsOptions->createDataSet();
        if (m_copy.create(*cdsOptions, lDBXMLFile))
            return;
        // Made meanwhile by another instance: loaded as any store.
        cdsOptions->close();
    }
    QString problem;
    try {
        cdsOptions->loadFromFile(lDBXMLFile);
        problem = OptionsCopy::fieldsProblem(*cdsOptions, lDBXMLFile);
    } catch (const plat::Exception &e) {
        problem = e.message();
    }
    if (problem.isEmpty()) {
        m_copy.taken(*cdsOptions);
        return;
    }
    // Saving this table would replace a store that could not be read; the
    // window shows nothing and writes nothing.
    cdsOptions->close();
    m_storeDamaged = true;
    plat::Dialogs::current().showError(
        this, problem + QStringLiteral("\n\nThe options file was left as it is; nothing will be saved to it."));
}

void TfmOptions::cdsOptionsBeforeInsert(plat::ClientDataSet &dataSet)
{
    UpdateLock lock(cxTVOptions);
    NextSeq = NextFreeNumber(dataSet, QStringLiteral("Seq")).value_or(0);
}

void TfmOptions::cdsOptionsNewRecord(plat::ClientDataSet &dataSet)
{
    dataSet.fieldByName(kSeq)->setAsInteger(NextSeq);
}

void TfmOptions::cdsOptionsAfterPost(plat::ClientDataSet &)
{
    ++m_posts;
    saveChanges();
}

QString TfmOptions::typeOfRow(int row) const
{
    const plat::Field *type = cdsOptions->active() ? cdsOptions->findField(kType) : nullptr;
    if (!type)
        return QString();
    const int record = cxTVOptions->recordOfRow(row);
    if (record < 0)
        return cdsOptions->state() == plat::DataSetState::Insert ? type->asString() : QString();
    return contentText(cdsOptions->valueAt(record, type->index()));
}

plat::ui::EditRepositoryItem *TfmOptions::cxTVOptionsCONTENTGetProperties(int row)
{
    const QString type = typeOfRow(row);
    if (type == QLatin1String("Icon") || type == QLatin1String("Blob"))
        return cxEditRepositoryBlob;
    return cxEditRepositoryString;
}

plat::ui::EditRepositoryItem *TfmOptions::cxTVOptionsCONTENTGetPropertiesForEdit(int row)
{
    const QString type = typeOfRow(row);
    if (type == QLatin1String("Integer"))
        return cxEditRepositoryInteger;
    if (type == QLatin1String("Date"))
        return cxEditRepositoryDate;
    if (type == QLatin1String("String"))
        return cxEditRepositoryString;
    if (type == QLatin1String("Memo"))
        return cxEditRepositoryMemo;
    if (type == QLatin1String("Icon") || type == QLatin1String("Blob"))
        return cxEditRepositoryBlob;
    return cxTVOptionsCONTENTGetProperties(row);
}

void TfmOptions::cxTVOptionsCellClick()
{
    cxTVOptions->setEditing(true);
    if (cdsOptions->active() && cdsOptions->fieldByName(kDescription)->asString() == kIcon)
        cxTVOptions->setEditing(false);
}

void TfmOptions::cxEditRepositoryBlobPropertiesButtonClick(int)
{
    if (cdsOptions->fieldByName(kDescription)->asString() == kIcon)
        return;
    plat::OpenFileRequest request;
    request.title = QStringLiteral("Save As...");
    request.filter = QStringLiteral("All File|*.*");
    request.defaultExt = QStringLiteral("*.*");
    request.initialDir = QStringLiteral(".");
    const std::optional<QString> chosen = plat::Dialogs::current().openFile(this, request);
    if (!chosen)
        return;
    cdsOptions->edit();
    cdsOptions->fieldByName(kContent)->setAsBytes(readWholeFile(*chosen));
}

// Writes a value typed into the grid's open editor into the record, so that
// a post from the keyboard or the closing of the window does not leave it
// behind. False when the record refused it: the editor stays open with it.
bool TfmOptions::commitGridEditor()
{
    return cxTVOptions->commitOpenEditor();
}

void TfmOptions::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F2:
        cdsOptions->edit();   // on an empty table: a new record
        break;
    case Qt::Key_F3: {
        // A value typed into a row that was not being edited is posted by
        // the grid itself as the editor hands it over.
        const int posts = m_posts;
        if (!commitGridEditor())
            break;
        if (cdsOptions->active() && cdsOptions->state() == plat::DataSetState::Browse) {
            if (m_posts != posts)
                break;
            throw plat::EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
        }
        cdsOptions->post();
        break;
    }
    case Qt::Key_F5:
        // The store's only source is its file, and every post writes it:
        // finishing the pending edit is the whole refresh. Re-reading the file
        // would bring back rows deleted since the last save.
        if (!cdsOptions->active() || !commitGridEditor())
            break;
        cdsOptions->checkBrowseMode();
        break;
    default:
        break;
    }
}

bool TfmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Only the first delivery of a key counts: the focused control, or
        // this window when none of its controls has the focus.
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != this)
            target = this;
        if (watched == target) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_F2 || key == Qt::Key_F3 || key == Qt::Key_F5)
                guard([&] { FormKeyDown(key); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The window has no cancel: Escape belongs to the grid's editors only.
void TfmOptions::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmOptions::saveStore()
{
    cdsOptions->checkBrowseMode();
    saveChanges();
}

// A post may run inside a move of the table or a write of the grid, which
// go on by row number: the table takes the saved store only afterwards.
void TfmOptions::saveChanges()
{
    if (m_copy.save(*cdsOptions, lDBXMLFile))
        QMetaObject::invokeMethod(this, [this] { guard([this] { showSaved(); }); }, Qt::QueuedConnection);
}

// Not while an editor is open: its value is not in the table yet.
void TfmOptions::showSaved()
{
    if (cdsOptions->active() && !cxTVOptions->editorOpen())
        m_copy.show(*cdsOptions);
}

void TfmOptions::FormClose()
{
    if (!cdsOptions->active())
        return;   // a store that could not be loaded, or was never opened
    commitGridEditor();
    saveStore();
}

void TfmOptions::done(int result)
{
    // A value the grid refused is still in its editor: the window stays, so
    // that it can be put right or dropped with Escape.
    if (cdsOptions->active() && !commitGridEditor())
        return;
    if (!guard([this] { FormClose(); })) {
        // Without this way out a store that can never be written would keep
        // the modal window, and so the whole program, open for ever.
        if (!plat::Dialogs::current().confirm(
                this, QStringLiteral("The options were not saved.\n\nClose the window anyway and lose the "
                                     "changes since the last save?")))
            return;
    }
    QDialog::done(result);
}

void ShowOptions(const QString &fileName)
{
    auto window = std::make_unique<TfmOptions>(ModalParent());
    window->lDBXMLFile = fileName;
    RunModal(*window);
}

} // namespace fw
