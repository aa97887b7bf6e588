#pragma once
// Where a new MDI child window goes when it names no place of its own: as a
// Windows MDI frame places its children by default, each new child one
// caption height further down and to the right than the one before, starting
// at the top left, and back at the top left as soon as the next place would
// put any part of the child outside the visible area. A child larger than the
// visible area goes to the top left.
//
// Call order: after the child is in the area and has its size, before it is
// first shown (a child that has been moved keeps its place when shown).
// The next cascade step is kept with the area.
class QMdiArea;
class QMdiSubWindow;

namespace plat::ui {

void PlaceNewMdiChild(QMdiArea &area, QMdiSubWindow &child);

} // namespace plat::ui
