/*
 * Keeps the Window menu's list of windows as text/object pairs and emits changed() on each add or
 * removal; a window's destroyed signal removes its item, and each removal shifts or clears the
 * selected index.
 */
#include "shell/BarListWindows.h"

#include "platform/core/Errors.h"

TBarListWindows::TBarListWindows(QObject *parent) : QObject(parent) {}

void TBarListWindows::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw plat::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString TBarListWindows::text(int index) const
{
    checkIndex(index);
    return m_items[static_cast<size_t>(index)].text;
}

QObject *TBarListWindows::object(int index) const
{
    checkIndex(index);
    return m_items[static_cast<size_t>(index)].object;
}

QStringList TBarListWindows::texts() const
{
    QStringList out;
    for (const Item &item : m_items)
        out << item.text;
    return out;
}

void TBarListWindows::addObject(const QString &text, QObject *window)
{
    // A null or already listed window is ignored, and no changed() is emitted.
    if (!window || indexOfObject(window) >= 0)
        return;
    m_items.push_back({text, window});
    // The lambda only compares the pointer and never dereferences it, so it still works while the
    // object is being destroyed.
    connect(window, &QObject::destroyed, this, [this](QObject *gone) { removeObject(gone); });
    emit changed();
}

void TBarListWindows::removeObject(QObject *window)
{
    const int i = indexOfObject(window);
    if (i >= 0)
        removeAt(i);
}

void TBarListWindows::removeAt(int index)
{
    QObject *window = m_items[static_cast<size_t>(index)].object;
    // Dropping the connection keeps a removed window's later destruction from reaching this list.
    disconnect(window, &QObject::destroyed, this, nullptr);
    m_items.erase(m_items.begin() + index);
    // With item 3 selected, removing item 1 gives 2 and removing item 3 gives -1.
    if (m_itemIndex == index)
        m_itemIndex = -1;
    else if (m_itemIndex > index)
        --m_itemIndex;
    emit changed();
}

int TBarListWindows::indexOfObject(const QObject *window) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].object == window)
            return static_cast<int>(i);
    return -1;
}

void TBarListWindows::setItemIndex(int index)
{
    if (index != -1)
        checkIndex(index);
    m_itemIndex = index;
}
