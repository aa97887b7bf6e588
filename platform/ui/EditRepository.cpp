/*
 * Implements the editor kinds a grid cell can use. Each item decides the cell's display text,
 * optional custom painting and click-toggled values, and creates, loads and reads back an editor
 * widget. Plain editors (line, spin box, combo box, in-place memo) mark user changes in the
 * dynamic properties "plat_modified" and "plat_loading". watchEdits sets these, and the Loading
 * guard keeps programmatic loads from counting as edits. Composite editors (memo pop-up, date,
 * blob) keep their own state and use FocusForwarder so that focus leaving their inner line reaches
 * the editor itself. User edits emit the item's valueEdited signal with the editor widget.
 */
#include "platform/ui/EditRepository.h"

#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataSetModel.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSizeGrip>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace plat::ui {

namespace {

// A composite editor: when the focus leaves its inner line for a widget
// outside the editor, the editor itself hears of it (the grid's delegate
// watches the editor, not its children).
class FocusForwarder : public QObject {
public:
    // Parented to the editor, so the filter is deleted along with it.
    FocusForwarder(QWidget *editor, QWidget *inner) : QObject(editor), m_editor(editor)
    {
        inner->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut) {
            // Walks up from the new focus widget. Only when it is not inside the editor, or
            // nothing has focus, does the editor get a FocusOut carrying the same reason.
            QWidget *w = QApplication::focusWidget();
            while (w && w != m_editor)
                w = w->parentWidget();
            if (!w) {
                QFocusEvent out(QEvent::FocusOut, static_cast<QFocusEvent *>(e)->reason());
                QApplication::sendEvent(m_editor, &out);
            }
        }
        // The original event still reaches the inner widget; the filter only adds a second event.
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *m_editor;
};

// Cuts at the first line break of either kind. For "a\r\nb", cr=1 and lf=2, so end=1 and the
// result is "a". With only "\n" at 3, max(-1,3) gives 3. With no break, end stays -1 and the whole
// text is returned.
QString firstLine(const QString &text)
{
    const int cr = text.indexOf(QLatin1Char('\r'));
    const int lf = text.indexOf(QLatin1Char('\n'));
    int end = -1;
    if (cr >= 0 && lf >= 0)
        end = std::min(cr, lf);
    else
        end = std::max(cr, lf);
    return end < 0 ? text : text.left(end);
}

// Editor of a memo pop-up: the text's first line and a button that opens
// the memo.
class MemoPopupEdit : public QWidget {
public:
    // m_item is not owned and must outlive the editor; it supplies the memo options and the
    // signal.
    MemoPopupEdit(const MemoPopupItem *item, QWidget *parent) : QWidget(parent), m_item(item)
    {
        auto *lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        m_line = new QLineEdit(this);
        m_line->setReadOnly(true);
        m_line->setFrame(false);
        m_button = new QToolButton(this);
        m_button->setArrowType(Qt::DownArrow);
        // Clicking the button leaves the focus on the line.
        m_button->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(m_line, 1);
        lay->addWidget(m_button);
        // Focusing the editor focuses the line, whose keys are filtered below for the drop-down
        // shortcuts.
        setFocusProxy(m_line);
        m_line->installEventFilter(this);
        new FocusForwarder(this, m_line);
        QObject::connect(m_button, &QToolButton::clicked, this, [this] { openMemo(); });
    }

    void setValue(const Variant &v)
    {
        m_value = v;
        m_modified = false;
        m_line->setText(firstLine(DataSetModel::variantText(v)));
    }
    Variant value() const { return m_value; }
    bool modified() const { return m_modified; }
    QPlainTextEdit *memo() const { return m_memo; }

    // The pop-up is built once and reused. Its text is reloaded from m_value on each opening, so
    // text left from a cancelled opening is discarded.
    void openMemo()
    {
        if (!m_popup) {
            m_popup = new QFrame(this, Qt::Popup);
            m_popup->setFrameShape(QFrame::Box);
            auto *lay = new QVBoxLayout(m_popup);
            lay->setContentsMargins(2, 2, 2, 2);
            m_memo = new QPlainTextEdit(m_popup);
            m_memo->setLineWrapMode(m_item->wordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            const auto bars = m_item->scrollBars() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
            m_memo->setVerticalScrollBarPolicy(bars);
            m_memo->setHorizontalScrollBarPolicy(bars);
            m_memo->setReadOnly(m_item->readOnly());
            lay->addWidget(m_memo, 1);
            auto *row = new QHBoxLayout;
            row->addStretch(1);
            auto *ok = new QPushButton(QStringLiteral("OK"), m_popup);
            auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_popup);
            // A read-only memo can be viewed and cancelled but never accepted.
            ok->setEnabled(!m_item->readOnly());
            row->addWidget(ok);
            row->addWidget(cancel);
            row->addWidget(new QSizeGrip(m_popup), 0, Qt::AlignBottom | Qt::AlignRight);
            lay->addLayout(row);
            QObject::connect(ok, &QPushButton::clicked, this, [this] { acceptMemo(); });
            // Cancel only hides the pop-up; the value and the modified flag stay as they were.
            QObject::connect(cancel, &QPushButton::clicked, m_popup, &QWidget::hide);
        }
        m_memo->setPlainText(DataSetModel::variantText(m_value));
        // The pop-up is a top-level window, so its position below the editor is computed in global
        // coordinates.
        const QPoint below = mapToGlobal(QPoint(0, height()));
        // At least 300 pixels wide, or the editor's width if that is larger; 160 high.
        m_popup->resize(std::max(width(), 300), 160);
        m_popup->move(below);
        m_popup->show();
        m_memo->setFocus();
    }

    // Takes the memo's text as the value (the OK button).
    void acceptMemo()
    {
        QString text = m_memo->toPlainText();
        // The field keeps Windows line ends, as the program writes them.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        if (m_popup)
            m_popup->hide();
        // Unchanged text sets no modified flag and emits no signal; the pop-up is already hidden.
        if (text == DataSetModel::variantText(m_value))
            return;
        // An emptied memo is stored as null, not as an empty string.
        m_value = text.isEmpty() ? Variant::null() : Variant(text);
        m_modified = true;
        m_line->setText(firstLine(text));
        // The item is held as const; emitting its signal needs the non-const object.
        emit const_cast<MemoPopupItem *>(m_item)->valueEdited(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_line && e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            // Alt+Down or F4 opens the memo. The key is swallowed so the line never sees it.
            if ((k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) || k->key() == Qt::Key_F4) {
                openMemo();
                return true;
            }
        }
        return QWidget::eventFilter(o, e);
    }

private:
    const MemoPopupItem *m_item;
    QLineEdit *m_line;
    QToolButton *m_button;
    QFrame *m_popup = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    Variant m_value;
    bool m_modified = false;
};

// Editor of a date: the typed date and a drop-down calendar with Today and Clear.
class DateEdit : public QWidget {
public:
    DateEdit(const DateItem *item, QWidget *parent) : QWidget(parent), m_item(item)
    {
        auto *lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        // Digits where the format has letters, its separators as they stand.
        QString pattern;
        for (QChar c : item->displayFormat())
            pattern += c.isLetter() ? QStringLiteral("\\d?") : QRegularExpression::escape(QString(c)) + QLatin1Char('?');
        m_line->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), m_line));
        auto *button = new QToolButton(this);
        button->setArrowType(Qt::DownArrow);
        button->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(m_line, 1);
        lay->addWidget(button);
        setFocusProxy(m_line);
        new FocusForwarder(this, m_line);
        QObject::connect(button, &QToolButton::clicked, this, [this] { openCalendar(); });
        // textEdited fires only for typing, so setValue does not mark the editor modified.
        QObject::connect(m_line, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    }

    void setValue(const Variant &v)
    {
        m_line->setText(m_item->displayText(v));
        m_modified = false;
    }

    // Blank text gives null. Otherwise the text must parse with the display format: with
    // "dd.MM.yyyy", "31.02.2024" gives an invalid date and throws EConvertError out of
    // editorValue.
    Variant value() const
    {
        const QString t = m_line->text().trimmed();
        if (t.isEmpty())
            return Variant::null();
        const QDate date = QDate::fromString(t, m_item->displayFormat());
        if (!date.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(t));
        return Variant(DateTime::fromQDate(date));
    }
    bool modified() const { return m_modified; }

    void openCalendar()
    {
        // The calendar pop-up is built once and reused on later openings.
        if (!m_popup) {
            m_popup = new QFrame(this, Qt::Popup);
            m_popup->setFrameShape(QFrame::Box);
            auto *lay = new QVBoxLayout(m_popup);
            lay->setContentsMargins(2, 2, 2, 2);
            m_calendar = new QCalendarWidget(m_popup);
            m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
            lay->addWidget(m_calendar);
            auto *row = new QHBoxLayout;
            auto *today = new QPushButton(QStringLiteral("Today"), m_popup);
            auto *clear = new QPushButton(QStringLiteral("Clear"), m_popup);
            row->addWidget(today);
            row->addStretch(1);
            row->addWidget(clear);
            lay->addLayout(row);
            // A single click and activation (double click or Enter) both choose the date.
            QObject::connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) { pick(d); });
            QObject::connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) { pick(d); });
            QObject::connect(today, &QPushButton::clicked, this, [this] { pick(QDate::currentDate()); });
            // Clear passes an invalid date, which pick turns into empty text and value() into
            // null.
            QObject::connect(clear, &QPushButton::clicked, this, [this] { pick(QDate()); });
        }
        // The calendar opens on the typed date when it parses, otherwise on today.
        const QDate shown = QDate::fromString(m_line->text().trimmed(), m_item->displayFormat());
        m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
        m_popup->adjustSize();
        m_popup->move(mapToGlobal(QPoint(0, height())));
        m_popup->show();
        m_calendar->setFocus();
    }

    // A date from the calendar, Today or (an invalid date) Clear.
    void pick(QDate d)
    {
        // Writes the date in the same display format that value() parses.
        m_line->setText(d.isValid() ? d.toString(m_item->displayFormat()) : QString());
        m_modified = true;
        if (m_popup)
            m_popup->hide();
        // Returns focus to the line as the pop-up closes.
        m_line->setFocus();
        emit const_cast<DateItem *>(m_item)->valueEdited(this);
    }

private:
    const DateItem *m_item;
    QLineEdit *m_line;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    bool m_modified = false;
};

class BlobEdit : public QWidget {
public:
    // Shows a read-only text. The button runs the item's onButtonClick, if one is set, with 0,
    // inside the application's guard. The editor never changes its own value.
    BlobEdit(const BlobItem *item, QWidget *parent) : QWidget(parent)
    {
        auto *lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        m_line = new QLineEdit(this);
        m_line->setReadOnly(true);
        m_line->setFrame(false);
        auto *button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(m_line, 1);
        lay->addWidget(button);
        setFocusProxy(m_line);
        new FocusForwarder(this, m_line);
        QObject::connect(button, &QToolButton::clicked, this, [item] {
            if (item->onButtonClick)
                Application::instance().guard([item] { item->onButtonClick(0); });
        });
    }
    // The stored value and the shown text are given separately. value() returns exactly what was
    // set here.
    void setValue(const Variant &v, const QString &text)
    {
        m_value = v;
        m_line->setText(text);
    }
    Variant value() const { return m_value; }

private:
    QLineEdit *m_line;
    Variant m_value;
};

// Marks a plain editor changed by the user and, for an immediate post item,
// tells the grid at once.
void watchEdits(const EditRepositoryItem *item, QWidget *editor)
{
    editor->setProperty("plat_modified", false);
    auto touched = [item, editor] {
        // Signals raised while Loading is active are ignored, so programmatic loads are neither
        // marked nor reported.
        if (editor->property("plat_loading").toBool())
            return;
        editor->setProperty("plat_modified", true);
        emit const_cast<EditRepositoryItem *>(item)->valueEdited(editor);
    };
    // The editor is the connection context, so each connection ends when the editor is deleted.
    // textEdited and activated fire only on user action; valueChanged and textChanged also fire on
    // programmatic changes and rely on the loading flag.
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        QObject::connect(e, &QLineEdit::textEdited, editor, touched);
    else if (auto *s = qobject_cast<QSpinBox *>(editor))
        QObject::connect(s, &QSpinBox::valueChanged, editor, touched);
    else if (auto *c = qobject_cast<QComboBox *>(editor))
        QObject::connect(c, &QComboBox::activated, editor, touched);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(editor))
        QObject::connect(m, &QPlainTextEdit::textChanged, editor, touched);
}

// Scope guard for programmatic loads. While it lives the editor is marked as loading. Its
// destructor clears that mark and resets "plat_modified", so a load always ends with an unmodified
// editor.
struct Loading {
    explicit Loading(QWidget *w) : w(w) { w->setProperty("plat_loading", true); }
    ~Loading()
    {
        w->setProperty("plat_loading", false);
        w->setProperty("plat_modified", false);
    }
    QWidget *w;
};

} // namespace

// ---------------------------------------------------------------- base

QString EditRepositoryItem::displayText(const Variant &v) const { return DataSetModel::variantText(v); }

// By default an item does no custom painting.
bool EditRepositoryItem::paint(QPainter *, const QStyleOptionViewItem &, const Variant &) const { return false; }

// By default a click does not change the value.
bool EditRepositoryItem::clickValue(const Variant &, Variant &) const { return false; }

QWidget *EditRepositoryItem::createEditor(QWidget *parent) const
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    e->setReadOnly(m_readOnly);
    // An alignment of zero leaves the line edit's default.
    if (m_alignment)
        e->setAlignment(m_alignment);
    watchEdits(this, e);
    return e;
}

void EditRepositoryItem::setEditorValue(QWidget *editor, const Variant &v) const
{
    // Only a QLineEdit is loaded; any other widget is left unchanged.
    if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        Loading l(editor);
        e->setText(DataSetModel::variantText(v));
    }
}

Variant EditRepositoryItem::editorValue(QWidget *editor) const
{
    // An empty line yields null rather than an empty string.
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        return e->text().isEmpty() ? Variant::null() : Variant(e->text());
    return Variant::null();
}

bool EditRepositoryItem::editorModified(QWidget *editor) const
{
    // Reads the flag that watchEdits and Loading maintain; an editor without it reads false.
    return editor->property("plat_modified").toBool();
}

// ---------------------------------------------------------------- check box

CheckBoxItem::CheckBoxItem(QObject *parent) : EditRepositoryItem(parent)
{
    setAlignment(Qt::AlignCenter);
}

bool CheckBoxItem::isChecked(const Variant &v) const
{
    // Checked only when the value is non-empty and its text equals m_checked exactly. Any other
    // text, m_unchecked or otherwise, shows unchecked.
    return !v.isEmptyOrNull() && DataSetModel::variantText(v) == m_checked;
}

// No text, so only the painted box shows.
QString CheckBoxItem::displayText(const Variant &) const { return QString(); }

bool CheckBoxItem::paint(QPainter *painter, const QStyleOptionViewItem &option, const Variant &v) const
{
    QStyleOptionButton box;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, option.widget);
    // Centres the indicator in the cell. For a cell at x=10 that is 100 wide, with a 13-pixel
    // indicator, the box sits at x=10+(100-13)/2=53.
    box.rect = QRect(option.rect.x() + (option.rect.width() - w) / 2, option.rect.y() + (option.rect.height() - h) / 2, w, h);
    // Always drawn enabled, even for a read-only item.
    box.state = QStyle::State_Enabled | (isChecked(v) ? QStyle::State_On : QStyle::State_Off);
    box.palette = option.palette;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    return true;
}

bool CheckBoxItem::clickValue(const Variant &current, Variant &newValue) const
{
    // A read-only box refuses the click, and the value stays unchanged.
    if (readOnly())
        return false;
    // Anything not checked becomes m_checked. With "Y" and "N", both "N" and "?" become "Y", while
    // "Y" becomes "N".
    newValue = Variant(isChecked(current) ? m_unchecked : m_checked);
    return true;
}

// The box is toggled by a click or the space bar; there is no editor to open.
QWidget *CheckBoxItem::createEditor(QWidget *) const { return nullptr; }
// No editor exists, so these ignore the widget: the value is null and the editor never counts as
// modified.
void CheckBoxItem::setEditorValue(QWidget *, const Variant &) const {}
Variant CheckBoxItem::editorValue(QWidget *) const { return Variant::null(); }
bool CheckBoxItem::editorModified(QWidget *) const { return false; }

// ---------------------------------------------------------------- memo pop-up

MemoPopupItem::MemoPopupItem(QObject *parent) : EditRepositoryItem(parent) {}

// The cell shows only the memo's first line.
QString MemoPopupItem::displayText(const Variant &v) const { return firstLine(DataSetModel::variantText(v)); }

QWidget *MemoPopupItem::createEditor(QWidget *parent) const
{
    auto *e = new MemoPopupEdit(this, parent);
    if (m_dropDownOnActivate)
        QMetaObject::invokeMethod(e, [e] { e->openMemo(); }, Qt::QueuedConnection);
    return e;
}

void MemoPopupItem::setEditorValue(QWidget *editor, const Variant &v) const
{
    // The static_cast assumes the widget came from this item's createEditor.
    static_cast<MemoPopupEdit *>(editor)->setValue(v);
}

Variant MemoPopupItem::editorValue(QWidget *editor) const { return static_cast<MemoPopupEdit *>(editor)->value(); }
bool MemoPopupItem::editorModified(QWidget *editor) const { return static_cast<MemoPopupEdit *>(editor)->modified(); }

// ---------------------------------------------------------------- memo in place

QWidget *MemoItem::createEditor(QWidget *parent) const
{
    auto *e = new QPlainTextEdit(parent);
    e->setFrameShape(QFrame::NoFrame);
    e->setReadOnly(readOnly());
    watchEdits(this, e);
    return e;
}

void MemoItem::setEditorValue(QWidget *editor, const Variant &v) const
{
    // setPlainText fires textChanged, which the Loading guard keeps from marking the editor
    // modified.
    Loading l(editor);
    static_cast<QPlainTextEdit *>(editor)->setPlainText(DataSetModel::variantText(v));
}

Variant MemoItem::editorValue(QWidget *editor) const
{
    const QString t = static_cast<QPlainTextEdit *>(editor)->toPlainText();
    // Unlike the pop-up editor, line ends are returned as the widget gives them.
    return t.isEmpty() ? Variant::null() : Variant(t);
}

bool MemoItem::editorModified(QWidget *editor) const { return editor->property("plat_modified").toBool(); }

// ---------------------------------------------------------------- currency

CurrencyItem::CurrencyItem(QObject *parent) : EditRepositoryItem(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString CurrencyItem::displayText(const Variant &v) const
{
    // Empty and null show as blank. Currency and BCD values use FormatCurr. A string is formatted
    // when TryStrToFloat reads it ("12.5"), otherwise shown unchanged ("abc"). Other numbers use
    // FormatFloat, and any other type gets the generic text.
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        return QString();
    case VarType::Cy:
    case VarType::Bcd:
        return FormatCurr(m_format, v.toCurrency());
    case VarType::BStr: {
        double x = 0;
        return TryStrToFloat(v.toString(), x) ? FormatFloat(m_format, x) : v.toString();
    }
    default:
        return v.isNumeric() ? FormatFloat(m_format, v.toDouble()) : DataSetModel::variantText(v);
    }
}

// ---------------------------------------------------------------- spin

QWidget *SpinItem::createEditor(QWidget *parent) const
{
    auto *e = new QSpinBox(parent);
    e->setFrame(false);
    // The spin box keeps its value within m_min..m_max, so out-of-range loads are clamped.
    e->setRange(m_min, m_max);
    e->setReadOnly(readOnly());
    watchEdits(this, e);
    return e;
}

void SpinItem::setEditorValue(QWidget *editor, const Variant &v) const
{
    // setValue fires valueChanged, so the load is wrapped to keep it from counting as a user edit.
    Loading l(editor);
    int n = 0;
    if (v.isNumeric())
        n = v.toInt();
    else if (v.type() == VarType::BStr || v.type() == VarType::Bytes)
        n = DataSetModel::variantText(v).trimmed().toInt();
    static_cast<QSpinBox *>(editor)->setValue(n);
}

// The result is always a number, never null, even if the field held null.
Variant SpinItem::editorValue(QWidget *editor) const { return Variant(static_cast<QSpinBox *>(editor)->value()); }
bool SpinItem::editorModified(QWidget *editor) const { return editor->property("plat_modified").toBool(); }

// ---------------------------------------------------------------- date

DateItem::DateItem(QObject *parent) : EditRepositoryItem(parent) {}

QString DateItem::displayText(const Variant &v) const
{
    // Only a Date variant is formatted with m_format; anything else shows its generic text.
    if (v.type() == VarType::Date)
        return v.toDateTime().date().toString(m_format);
    return DataSetModel::variantText(v);
}

QWidget *DateItem::createEditor(QWidget *parent) const { return new DateEdit(this, parent); }
void DateItem::setEditorValue(QWidget *editor, const Variant &v) const { static_cast<DateEdit *>(editor)->setValue(v); }
Variant DateItem::editorValue(QWidget *editor) const { return static_cast<DateEdit *>(editor)->value(); }
bool DateItem::editorModified(QWidget *editor) const { return static_cast<DateEdit *>(editor)->modified(); }

// ---------------------------------------------------------------- combo box

QWidget *ComboBoxItem::createEditor(QWidget *parent) const
{
    auto *e = new QComboBox(parent);
    // Not editable, so only the listed entries can be chosen.
    e->setEditable(false);
    e->addItems(m_items);
    e->setFrame(false);
    watchEdits(this, e);
    return e;
}

void ComboBoxItem::setEditorValue(QWidget *editor, const Variant &v) const
{
    Loading l(editor);
    auto *c = static_cast<QComboBox *>(editor);
    // A value not found exactly in the list gives index -1, an empty selection, and editorValue
    // then returns null.
    c->setCurrentIndex(c->findText(DataSetModel::variantText(v), Qt::MatchExactly));
}

Variant ComboBoxItem::editorValue(QWidget *editor) const
{
    auto *c = static_cast<QComboBox *>(editor);
    return c->currentIndex() < 0 ? Variant::null() : Variant(c->currentText());
}

bool ComboBoxItem::editorModified(QWidget *editor) const { return editor->property("plat_modified").toBool(); }

// ---------------------------------------------------------------- blob

BlobItem::BlobItem(QObject *parent) : EditRepositoryItem(parent) {}

QString BlobItem::displayText(const Variant &v) const
{
    // Null, empty or zero-length byte values show blank; any other value shows the "(BLOB)"
    // marker.
    if (v.isEmptyOrNull() || (v.type() == VarType::Bytes && v.toBytes().isEmpty()))
        return QString();
    return QStringLiteral("(BLOB)");
}

QWidget *BlobItem::createEditor(QWidget *parent) const { return new BlobEdit(this, parent); }

void BlobItem::setEditorValue(QWidget *editor, const Variant &v) const
{
    // The editor shows the same text as the cell.
    static_cast<BlobEdit *>(editor)->setValue(v, displayText(v));
}

Variant BlobItem::editorValue(QWidget *editor) const { return static_cast<BlobEdit *>(editor)->value(); }
// The blob editor never changes the value, so it is never reported as modified.
bool BlobItem::editorModified(QWidget *) const { return false; }

} // namespace plat::ui
