#pragma once
// The about window: the application's title, version label, credit line,
// history file, network address, operating system, memory and icon.
//
// Call order: ShowAbout creates the window (its constructor fills every text
// and the picture), loads the history file into edHistory, runs the window
// modally and frees it. Nothing outlives the window; every opening reads the
// title, the address, the year and the history file anew.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace fw {

// The history file is the program's folder followed by relPath ('\' in it
// stands for the folder separator). A missing or unreadable file raises
// plat::EFOpenError naming the file, and no window is shown.
void ShowAbout(const QString &relPath);

// The credit line: lead word, a gap of blanks that the copyright sign covers,
// the year range up to currentYear and the credit text (build settings).
QString CreditLine(int currentYear);
QString CreditLeadWord();

// The user guide's web address on the maker's documentation site.
QString UserGuideAddress();

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);

    void InitializeCaptions();
    void GetAppImage();
    // Shows the rich-text file in edHistory; plat::EFOpenError when it cannot be read.
    void LoadHistory(const QString &fileName);

    QFrame *Panel1;
    QLabel *AppImg;
    QLabel *lbAppName;
    QLabel *lbCopyright;
    QLabel *lbSymbol;
    QTextEdit *edHistory;
    QLabel *lbAbout;
    QLabel *Label1;
    QLineEdit *edIPAdd;
    QLabel *OS;
    QLabel *lbMemAvailable;
    QLabel *PhysMem;
    QPushButton *BtnOk;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void CreateParams();
    void FormCreate();
    void placeSymbol();
    void placePhysMem();
    void fitToPanel(QLabel *label);

    QWidget *m_client;
};

} // namespace fw
