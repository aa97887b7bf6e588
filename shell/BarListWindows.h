#pragma once
// The main window's list of open import windows: one item per window, its
// text the window's caption and its object the window itself. Each import
// window adds its own item when it is created and removes it when it goes;
// the Window menu shows the items and marks the selected one.
//
// Invariants: an item's object is alive (an object that is destroyed without
// removing itself loses its item at once, so the list never points at freed
// memory); itemIndex() is -1 or the index of an item.
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class TBarListWindows : public QObject {
    Q_OBJECT
public:
    explicit TBarListWindows(QObject *parent = nullptr);

    int count() const { return static_cast<int>(m_items.size()); }
    QString text(int index) const;           // EListError outside 0..count-1
    QObject *object(int index) const;        // EListError outside 0..count-1
    QStringList texts() const;

    // Appends an item; the same window may not be listed twice.
    void addObject(const QString &text, QObject *window);
    // Removes the item of exactly this window; nothing when it has none.
    void removeObject(QObject *window);
    int indexOfObject(const QObject *window) const;

    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);            // -1 or a valid index, else EListError

signals:
    void changed();

private:
    struct Item {
        QString text;
        QObject *object;
    };
    void checkIndex(int index) const;
    void removeAt(int index);

    std::vector<Item> m_items;
    int m_itemIndex = -1;
};
