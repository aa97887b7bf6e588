#pragma once
// Edit repository items: the editor settings a grid column (or several
// columns, in several views) uses to draw a cell and to edit it in place.
// An item is shared, not copied: a column keeps a pointer to it, and the
// item must outlive every column that uses it (make it a child of the window
// or of the object that holds the repository).
//
// Call order: create the item, set its properties, give it to
// GridColumn::setProperties() (or return it from a column's per-row
// callback). The grid asks the item for the text to draw and for an editor.
// Invariant: an editor writes back only a value the user changed; with
// immediatePost the change reaches the table (posted) at once.
#include "platform/core/Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace plat::ui {

class EditRepositoryItem : public QObject {
    Q_OBJECT
public:
    explicit EditRepositoryItem(QObject *parent = nullptr) : QObject(parent) {}

    // Text drawn in a cell for the value; default: the value as text.
    virtual QString displayText(const Variant &v) const;
    // Alignment of the cell's content; 0 leaves it to the column.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; }
    // Read only: the editor shows the value but writes nothing.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // Each change in the editor posts the value at once.
    virtual bool immediatePost() const { return m_immediatePost; }
    void setImmediatePost(bool on) { m_immediatePost = on; }

    // Draws the cell; false lets the grid draw displayText() as usual.
    virtual bool paint(QPainter *painter, const QStyleOptionViewItem &option, const Variant &v) const;
    // A click on the cell of an editable column: true when the item handled it
    // and wants `newValue` written (the check box toggles this way).
    virtual bool clickValue(const Variant &current, Variant &newValue) const;

    // In-place editor. The editor emits the item's valueEdited(editor) when
    // the user changes its value (the grid then writes it when the item posts
    // immediately, else when the editor closes).
    virtual QWidget *createEditor(QWidget *parent) const;
    virtual void setEditorValue(QWidget *editor, const Variant &v) const;
    virtual Variant editorValue(QWidget *editor) const;
    // True when the user changed the editor's value since setEditorValue.
    virtual bool editorModified(QWidget *editor) const;

signals:
    void valueEdited(QWidget *editor);

private:
    Qt::Alignment m_alignment;
    bool m_readOnly = false;
    bool m_immediatePost = false;
};

// Check box: ticked writes valueChecked, not ticked valueUnchecked.
class CheckBoxItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit CheckBoxItem(QObject *parent = nullptr);
    QString valueChecked() const { return m_checked; }
    QString valueUnchecked() const { return m_unchecked; }
    void setValueChecked(const QString &v) { m_checked = v; }
    void setValueUnchecked(const QString &v) { m_unchecked = v; }
    bool isChecked(const Variant &v) const;      // text equals valueChecked

    QString displayText(const Variant &v) const override;   // "" (the box is drawn)
    bool paint(QPainter *painter, const QStyleOptionViewItem &option, const Variant &v) const override;
    bool clickValue(const Variant &current, Variant &newValue) const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;
    bool editorModified(QWidget *editor) const override;

private:
    QString m_checked = QStringLiteral("T");
    QString m_unchecked = QStringLiteral("F");
};

// Memo pop-up (a blob editor of the memo kind): the cell shows the text
// (its first line, the hint the whole of it); the editor is a line with a
// button that opens a multi-line memo; OK takes the memo's text.
// dropDownOnActivate off: the memo opens only from the button or Alt+Down.
class MemoPopupItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit MemoPopupItem(QObject *parent = nullptr);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    bool scrollBars() const { return m_scrollBars; }        // both bars when on
    void setScrollBars(bool on) { m_scrollBars = on; }
    bool dropDownOnActivate() const { return m_dropDownOnActivate; }
    void setDropDownOnActivate(bool on) { m_dropDownOnActivate = on; }

    QString displayText(const Variant &v) const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;
    bool editorModified(QWidget *editor) const override;

private:
    bool m_wordWrap = true;
    bool m_scrollBars = false;
    bool m_dropDownOnActivate = false;
};

// Memo edited in place (multi-line text inside the cell).
class MemoItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit MemoItem(QObject *parent = nullptr) : EditRepositoryItem(parent) {}
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;
    bool editorModified(QWidget *editor) const override;
};

// Number shown with a display format (FormatFloat), right-aligned;
// defaults to the currency format "#,0.00;-#,0.00".
class CurrencyItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit CurrencyItem(QObject *parent = nullptr);
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString &f) { m_format = f; }
    QString displayText(const Variant &v) const override;   // Null: ""

private:
    QString m_format = QStringLiteral("#,0.00;-#,0.00");
};

// Whole numbers with up and down buttons.
class SpinItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit SpinItem(QObject *parent = nullptr) : EditRepositoryItem(parent) {}
    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    void setRange(int min, int max) { m_min = min; m_max = max; }
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;   // VT_I4
    bool editorModified(QWidget *editor) const override;

private:
    int m_min = -2147483647 - 1;
    int m_max = 2147483647;
};

// Date in the display and edit format (Qt letters, default "dd/MM/yyyy"),
// typed input checked against the format; its drop-down calendar has the
// buttons Today and Clear. No time part. The value is a date or Null.
class DateItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit DateItem(QObject *parent = nullptr);
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString &f) { m_format = f; }
    QString displayText(const Variant &v) const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;
    bool editorModified(QWidget *editor) const override;

private:
    QString m_format = QStringLiteral("dd/MM/yyyy");
};

// Drop-down list whose value must be one of its items (no free text).
class ComboBoxItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit ComboBoxItem(QObject *parent = nullptr) : EditRepositoryItem(parent) {}
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items) { m_items = items; }
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;
    bool editorModified(QWidget *editor) const override;

private:
    QStringList m_items;
};

// Blob: the cell shows "(BLOB)" for a value, nothing for Null; the editor
// is a read-only line with a button that runs onButtonClick. The editor
// writes nothing itself: the handler changes the table as it needs.
class BlobItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit BlobItem(QObject *parent = nullptr);
    std::function<void(int buttonIndex)> onButtonClick;

    QString displayText(const Variant &v) const override;
    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;
    bool editorModified(QWidget *editor) const override;    // always false
};

} // namespace plat::ui
