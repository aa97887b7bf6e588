#pragma once
// The progress window: a small always-on-top window with one progress bar,
// created hidden at start-up and living for the whole run. It has no
// behaviour of its own; import windows show it, set its caption and the
// maximum and position of gOverall while they verify or post, then hide it.
// It tells the main window each time it shows and hides, for the login check
// that follows every run.
#include <QWidget>

class QProgressBar;

class TfmProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TfmProgressBar(QWidget *parent = nullptr);

    QProgressBar *gOverall;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

extern TfmProgressBar *fmProgressBar;
