#pragma once
// Extended lookup combo box: an editor whose drop-down shows a grid view
// definition (columns, captions, widths, footer) over a shared table. The
// editor's value is the key field's value of the chosen row; it shows the
// list column's text of that row.
//
// Call order: set the properties (view, key field names, list column, drop-
// down width and sizing, immediate post), then use the editor. The pop-up is
// the editor's own view, copied from the definition view when it first drops
// down and again whenever the definition changed since; it reads the same
// data source, so a reload of the table shows in every editor's pop-up.
// Several editors, in several windows, may use one definition at once.
//
// Typing narrows the pop-up's rows to those whose list column starts with the
// typed text (any case); the pop-up view's filterText() is that text. Enter
// or a click on a row chooses it; Escape closes the pop-up and keeps the
// value. The definition view must outlive the editors that use it.
#include "platform/ui/EditRepository.h"

#include <QPointer>
#include <QWidget>

namespace plat {
class ClientDataSet;
}

class QAction;
class QLineEdit;

namespace plat::ui {

class GridTableView;
class GridColumn;

// The settings shared by the editor widget and the column editor item.
class LookupComboBoxProperties {
public:
    GridTableView *view() const { return m_view; }
    void setView(GridTableView *view) { m_view = view; }
    QString keyFieldNames() const { return m_keyFieldNames; }
    void setKeyFieldNames(const QString &names) { m_keyFieldNames = names; }
    // The definition view's column whose text the editor shows (and filters by).
    GridColumn *listFieldItem() const;
    void setListFieldItem(GridColumn *column);
    QString listFieldName() const { return m_listFieldName; }
    bool dropDownSizeable() const { return m_sizeable; }
    void setDropDownSizeable(bool on) { m_sizeable = on; }
    int dropDownWidth() const { return m_dropDownWidth; }    // 0: the editor's width
    void setDropDownWidth(int w) { m_dropDownWidth = w; }
    int dropDownRows() const { return m_dropDownRows; }
    void setDropDownRows(int n) { m_dropDownRows = n; }
    bool immediatePost() const { return m_immediatePost; }
    void setImmediatePost(bool on) { m_immediatePost = on; }

private:
    QPointer<GridTableView> m_view;
    QString m_keyFieldNames;
    QString m_listFieldName;
    bool m_sizeable = false;
    int m_dropDownWidth = 0;
    int m_dropDownRows = 8;
    bool m_immediatePost = false;
};

class LookupComboBox : public QWidget {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget *parent = nullptr);
    ~LookupComboBox() override;

    LookupComboBoxProperties &properties() { return m_props; }
    const LookupComboBoxProperties &properties() const { return m_props; }
    void setProperties(const LookupComboBoxProperties &p);

    // The key value (Null when empty). Setting it shows the matching row's
    // list text, or the key itself when no row has it.
    Variant editValue() const { return m_value; }
    void setEditValue(const Variant &v);
    QString text() const;                    // what the edit line shows
    bool modified() const { return m_modified; }   // the user chose a value since setEditValue

    void dropDown();
    void closeUp();
    bool droppedDown() const;
    GridTableView *popupView() const;        // nullptr until the first drop-down
    QLineEdit *lineEdit() const { return m_edit; }

    // Chooses the pop-up's row (as the pop-up view counts) as a click would.
    void chooseRow(int row);

    QSize sizeHint() const override;

signals:
    // The value changed: by the user's choice, or by setEditValue with a
    // different value.
    void editValueChanged();
    // The user chose a value (emitted after editValueChanged); with immediate
    // post a grid writes the value to its table at once.
    void valueChosen();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void ensurePopup();
    void textEdited(const QString &t);
    void acceptText();
    void showValueText();
    void take(const Variant &key, const QString &text);
    int findRowByKey(const Variant &key) const;
    int findRecord(const QString &fieldName, const QString &text) const;
    ClientDataSet *table() const;
    void watchTable();

    LookupComboBoxProperties m_props;
    QLineEdit *m_edit;
    QAction *m_button;
    QWidget *m_popup = nullptr;
    GridTableView *m_popupView = nullptr;
    QWidget *m_grip = nullptr;
    int m_popupRevision = -1;
    Variant m_value;
    bool m_modified = false;
    bool m_settingText = false;
    QMetaObject::Connection m_tableLink;
    QPointer<ClientDataSet> m_watched;
};

// The lookup combo box as a grid column's editor.
class LookupComboBoxItem : public EditRepositoryItem {
    Q_OBJECT
public:
    explicit LookupComboBoxItem(QObject *parent = nullptr) : EditRepositoryItem(parent) {}
    LookupComboBoxProperties &properties() { return m_props; }
    const LookupComboBoxProperties &properties() const { return m_props; }

    QWidget *createEditor(QWidget *parent) const override;
    void setEditorValue(QWidget *editor, const Variant &v) const override;
    Variant editorValue(QWidget *editor) const override;
    bool editorModified(QWidget *editor) const override;
    bool immediatePost() const override { return m_props.immediatePost(); }

private:
    LookupComboBoxProperties m_props;
};

} // namespace plat::ui
