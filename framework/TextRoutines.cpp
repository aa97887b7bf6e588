#include "framework/KestrovaRoutines.h"

#include "platform/core/Errors.h"

#include <QStringList>

namespace fw {

QString ShortenMiddle(const QString &text, int maxLength)
{
    const qsizetype length = text.size();
    if (maxLength >= length)
        return text;
    const qsizetype half = maxLength / 2 - 2;
    const QString head = half >= 1 ? text.left(half) : QString();
    // The tail starts at the 1-based position length - half.
    const QString tail = half >= 0 ? text.mid(length - half - 1) : QString();
    return head + QStringLiteral("...") + tail;
}

namespace {

// Splits as a string list with a strict delimiter and the double quote as its
// quote character: only the delimiter separates items, a text ending in the
// delimiter has a last empty item, an empty text has none. An item that
// starts with a quote runs to the closing quote ("" inside is one quote, the
// delimiter is plain text there); whatever follows the closing quote, up to
// the next delimiter, is an item of its own.
QStringList splitDelimited(const QString &text, QChar delimiter)
{
    constexpr QChar quote = u'"';
    QStringList items;
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n) {
        QString item;
        if (text[p] == quote) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items << item;
        if (p < n && text[p] == delimiter) {
            ++p;
            if (p == n)
                items << QString();
        }
    }
    return items;
}

} // namespace

QString GetDelimitedItem(const QString &text, int index, QChar delimiter)
{
    if (index < 0)
        throw plat::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    const QStringList items = splitDelimited(text, delimiter);
    return index < items.size() ? items[index] : QString();
}

} // namespace fw
