#pragma once
// The options window: the whole options store as one editable table, a row
// per option. Every post writes the store file at once, and closing the
// window writes it again.
//
// Call order: ShowOptions creates the window, sets lDBXMLFile and runs it
// modally. The first paint opens the store (FormPaint): it loads the file, or
// creates and saves an empty store when there is none. Closing (the Ok button
// or the close box) saves the store; when that save fails the window stays
// open unless the user agrees to lose the unsaved changes.
// Invariants: cdsOptions holds the store from the first paint on. A save
// takes the store's lock, as WriteOption does, and carries only the window's
// own changes since it last read or saved the file onto the store as it is
// there (OptionsCopy); a save without such a change writes nothing. Once the
// table is back in browse state it shows the store as saved, with the other
// writers' records. A store file that exists but cannot be loaded is never
// written: the table stays closed and closing saves nothing.
#include "framework/OptionsCopy.h"

#include <QDialog>
#include <QString>

class QPushButton;

namespace plat {
class ClientDataSet;
class DataSource;
}
namespace plat::ui {
class GridTableView;
class GridColumn;
class EditRepositoryItem;
class MemoItem;
class SpinItem;
class DateItem;
class MemoPopupItem;
class BlobItem;
class ComboBoxItem;
}

namespace fw {

void ShowOptions(const QString &fileName);

class TfmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfmOptions(QWidget *parent = nullptr);
    ~TfmOptions() override;

    QString lDBXMLFile;

    plat::ClientDataSet *cdsOptions;
    plat::DataSource *dsOptions;
    plat::ui::GridTableView *cxTVOptions;
    plat::ui::GridColumn *cxTVOptionsSEQ;
    plat::ui::GridColumn *cxTVOptionsTYPE;
    plat::ui::GridColumn *cxTVOptionsDESCRIPTION;
    plat::ui::GridColumn *cxTVOptionsCONTENT;
    QPushButton *BtnCommit;

    // The edit repository cxER.
    QObject *cxER;
    plat::ui::MemoItem *cxEditRepositoryString;
    plat::ui::SpinItem *cxEditRepositoryInteger;
    plat::ui::DateItem *cxEditRepositoryDate;
    plat::ui::MemoPopupItem *cxEditRepositoryMemo;
    plat::ui::BlobItem *cxEditRepositoryBlob;

    // Handlers; each raises its errors, the caller's guard shows them.
    void FormPaint();
    void cdsOptionsBeforeInsert(plat::ClientDataSet &dataSet);
    void cdsOptionsNewRecord(plat::ClientDataSet &dataSet);
    void cdsOptionsAfterPost(plat::ClientDataSet &dataSet);
    plat::ui::EditRepositoryItem *cxTVOptionsCONTENTGetProperties(int row);
    plat::ui::EditRepositoryItem *cxTVOptionsCONTENTGetPropertiesForEdit(int row);
    void cxTVOptionsCellClick();
    void cxEditRepositoryBlobPropertiesButtonClick(int buttonIndex);
    void FormKeyDown(int key);
    void FormClose();

    // Closing by any way ends here: the store is saved first, and a failed
    // save keeps the window open unless the user chooses to close it anyway.
    void done(int result) override;

    // True when a store file was found but could not be loaded.
    bool storeDamaged() const { return m_storeDamaged; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleOpen();
    void openStore();
    void saveStore();
    void saveChanges();
    void showSaved();
    bool commitGridEditor();
    QString typeOfRow(int row) const;

    plat::ui::ComboBoxItem *m_typeList;
    OptionsCopy m_copy;
    bool m_openTried = false;
    bool m_openScheduled = false;
    bool m_storeDamaged = false;
    int m_posts = 0;
};

} // namespace fw
