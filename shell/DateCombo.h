#pragma once
// A status-bar date combo: a caption, a text field holding a date in the
// user's short date format, and a drop-down calendar. The text is free, so a
// user may type something that is no date; the owner decides what to do with
// it on changed().
#include "platform/core/DateTime.h"

#include <QWidget>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QToolButton;

class TDateCombo : public QWidget {
    Q_OBJECT
public:
    explicit TDateCombo(const QString &caption, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // Shows the date in the regional short date format.
    void setDate(plat::DateTime date);

    QLabel *captionLabel() const { return m_caption; }
    QLineEdit *edit() const { return m_edit; }
    QToolButton *dropDownButton() const { return m_button; }
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    // The text changed (typed, set, or picked from the calendar), and the
    // calendar closed up with a date.
    void changed();

private:
    void pickFromCalendar();

    QLabel *m_caption;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QCalendarWidget *m_calendar;
};
