// The input hold of a busy window: input to the held window and its children
// is dropped; input elsewhere and to a dialog the run opens goes through.
#include "platform/ui/InputHold.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Sends a typed letter through the application, as the event loop would.
void type(QLineEdit &edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&edit, &press);
}

TEST(InputHold, DropsInputToTheHeldWindowOnly)
{
    QWidget held;
    auto *inside = new QLineEdit(&held);
    QWidget other;
    auto *elsewhere = new QLineEdit(&other);
    auto *dialog = new QDialog(&held);
    auto *answer = new QLineEdit(dialog);
    {
        plat::ui::InputHold hold(&held);
        type(*inside);
        type(*elsewhere);
        type(*answer);
        EXPECT_EQ(inside->text(), QString());
        EXPECT_EQ(elsewhere->text(), QStringLiteral("a"));
        EXPECT_EQ(answer->text(), QStringLiteral("a"));
    }
    type(*inside);
    EXPECT_EQ(inside->text(), QStringLiteral("a"));
}

} // namespace
