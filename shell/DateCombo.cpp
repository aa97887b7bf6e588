/*
 * Builds a caption, a date text field and a drop-down button whose menu holds a calendar. Opening
 * the menu moves the calendar to the typed date when that text parses. Picking a day writes it
 * back in the regional format, and changed() is emitted once for each edit or pick.
 */
#include "shell/DateCombo.h"

#include "platform/core/Regional.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

TDateCombo::TDateCombo(const QString &caption, QWidget *parent)
    : QWidget(parent),
      m_caption(new QLabel(caption, this)),
      m_edit(new QLineEdit(this)),
      m_button(new QToolButton(this)),
      m_calendar(new QCalendarWidget)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    layout->addWidget(m_caption);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(m_edit);
    box->addWidget(m_button);
    layout->addLayout(box);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The field is as wide as the sample date text plus a small margin, and the widget itself
    // takes a fixed horizontal size.
    m_edit->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);

    // The calendar lives in a drop-down menu owned by the button.
    auto *menu = new QMenu(m_button);
    auto *holder = new QWidgetAction(menu);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);
    // setDefaultWidget hands the calendar to the action, which owns it from then on.
    holder->setDefaultWidget(m_calendar);
    menu->addAction(holder);
    m_button->setMenu(menu);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setAutoRaise(true);
    m_button->setFixedWidth(16);

    connect(menu, &QMenu::aboutToShow, this, [this] {
        plat::DateTime d;
        // Text that does not parse as a date leaves the calendar on its last selection.
        if (plat::TryStrToDate(m_edit->text(), d))
            m_calendar->setSelectedDate(d.date());
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this, menu] {
        menu->close();
        pickFromCalendar();
    });
    // Enter or a double click also picks the date, just as a click does.
    connect(m_calendar, &QCalendarWidget::activated, this, [this, menu] {
        menu->close();
        pickFromCalendar();
    });
    connect(m_edit, &QLineEdit::textChanged, this, &TDateCombo::changed);
}

QString TDateCombo::text() const
{
    return m_edit->text();
}

void TDateCombo::setText(const QString &text)
{
    m_edit->setText(text);
}

void TDateCombo::setDate(plat::DateTime date)
{
    m_edit->setText(plat::DateToStr(date));
}

void TDateCombo::pickFromCalendar()
{
    const QString before = m_edit->text();
    setDate(plat::DateTime::fromQDate(m_calendar->selectedDate()));
    // Picking the date already shown changes no text but still closes up.
    if (m_edit->text() == before)
        emit changed();
}
