/*
 * Builds a fixed-size, always-on-top window holding a single progress bar that runs from 0 to 100,
 * and reports each show and hide made by program code to the main window, which treats the run in
 * between as a focus change and checks the login afterwards. On each show it also centres itself
 * over the main window's frame.
 */
#include "shell/fmProgressBarUnit.h"

#include "shell/fmMainUnit.h"

#include <QHideEvent>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>

TfmProgressBar *fmProgressBar = nullptr;

TfmProgressBar::TfmProgressBar(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      gOverall(new QProgressBar(this))
{
    setObjectName(QStringLiteral("fmProgressBar"));
    setWindowTitle(QStringLiteral("Compressing Files..."));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The 294-wide window leaves room for the 280-wide bar placed 6 pixels in from the left (6 +
    // 280 + 6 = 292).
    setFixedSize(294, 48);

    gOverall->setObjectName(QStringLiteral("gOverall"));
    gOverall->setGeometry(6, 14, 280, 21);
    gOverall->setRange(0, 100);
    gOverall->setValue(0);
    gOverall->setTextVisible(false);
    // LED segments: separate blocks with a gap between them.
    gOverall->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #808080; background: #ffffff; padding: 1px; }"
        "QProgressBar::chunk { background-color: #2f6fd0; width: 8px; margin: 1px; }"));
}

void TfmProgressBar::showEvent(QShowEvent *event)
{
    // Centred on the main window each time it appears.
    if (fmMain) {
        const QRect frame = fmMain->frameGeometry();
        // Top-left is the frame centre minus half of this window's size: a frame centred at (500,
        // 400) puts the window at (500 - 147, 400 - 24) = (353, 376).
        move(frame.center() - QPoint(width() / 2, height() / 2));
        // The window system's own showing (a restore) starts no run.
        if (!event->spontaneous())
            fmMain->ProgressWindowShown();
    }
    QWidget::showEvent(event);
}

void TfmProgressBar::hideEvent(QHideEvent *event)
{
    // The base handler runs first, so the window is already hidden when the main window hears of
    // it, and a hide made by the window system itself ends no run.
    QWidget::hideEvent(event);
    if (fmMain && !event->spontaneous())
        fmMain->ProgressWindowHidden();
}
