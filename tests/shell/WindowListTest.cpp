// The window list on its own: items of a caption and a window, added and
// removed by window, and never pointing at a window that is gone.
#include "platform/core/Errors.h"
#include "shell/BarListWindows.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(BarListWindows, SameCaptionsStayApartByWindow)
{
    TBarListWindows list;
    QWidget first, second;
    list.addObject("Invoice 2 - New...", &first);
    list.addObject("Invoice 2 - New...", &second);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.indexOfObject(&second), 1);
    list.setItemIndex(1);

    list.removeObject(&first);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.object(0), &second);
    EXPECT_EQ(list.itemIndex(), 0);   // the selection follows its item
    list.removeObject(&first);         // not listed: nothing
    EXPECT_EQ(list.count(), 1);
}

TEST(BarListWindows, RemovingTheSelectedItemClearsTheSelection)
{
    TBarListWindows list;
    QWidget a, b;
    list.addObject("A", &a);
    list.addObject("B", &b);
    list.setItemIndex(0);
    list.removeObject(&a);
    EXPECT_EQ(list.itemIndex(), -1);
    EXPECT_EQ(list.texts(), QStringList{"B"});
}

TEST(BarListWindows, AWindowThatGoesLeavesTheList)
{
    TBarListWindows list;
    auto window = std::make_unique<QWidget>();
    QWidget other;
    list.addObject("Sales Order 1 - Old...", window.get());
    list.addObject("Invoice 1 - Old...", &other);
    window.reset();
    EXPECT_EQ(list.texts(), QStringList{"Invoice 1 - Old..."});
}

TEST(BarListWindows, IndexesOutsideTheListFail)
{
    TBarListWindows list;
    QWidget a;
    list.addObject("A", &a);
    list.addObject("A again", &a);   // one item per window
    EXPECT_EQ(list.count(), 1);
    EXPECT_THROW(list.text(1), plat::EListError);
    EXPECT_THROW(list.setItemIndex(1), plat::EListError);
    list.setItemIndex(-1);
    EXPECT_EQ(list.itemIndex(), -1);
}

} // namespace
