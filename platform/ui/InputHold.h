#pragma once
// Keeps the user's input away from one window (its grids, editors, buttons,
// menus and title bar) while a run of that window lets messages through;
// input to every other window goes on as usual. A dialog that the run itself
// opens (a "Done" box, an error box) keeps its input. Input held back is
// dropped, not replayed.
//
// Call order: construct on the stack at the start of the run; the hold ends
// with the object. A window that goes during the run ends the hold on it.
#include <QObject>
#include <QPointer>

namespace plat::ui {

class InputHold : public QObject {
public:
    explicit InputHold(QObject *window);
    ~InputHold() override;
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

protected:
    bool eventFilter(QObject *target, QEvent *e) override;

private:
    QPointer<QObject> m_window;
};

} // namespace plat::ui
