/*
 * Cascades new MDI children by title-bar height, keeping the next step as a property on the area
 * so each area counts on its own.
 */
#include "platform/ui/MdiPlacement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

namespace plat::ui {

namespace {

const char *const kNextStep = "plat_nextCascadeStep";

} // namespace

void PlaceNewMdiChild(QMdiArea &area, QMdiSubWindow &child)
{
    const QRect visible = area.viewport()->rect();
    const int caption = child.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &child);
    int step = area.property(kNextStep).toInt();
    QRect place(QPoint(step * caption, step * caption), child.size());
    // With caption 20 and step 3 the child goes to (60,60); if that leaves the viewport it goes to
    // (0,0) and the next step is 1.
    if (step > 0 && !visible.contains(place)) {
        step = 0;
        place.moveTopLeft(QPoint(0, 0));
    }
    child.move(place.topLeft());
    area.setProperty(kNextStep, step + 1);
}

} // namespace plat::ui
