/*
 * Tests two text routines from their tables of cases. ShortenMiddle cuts a too-long string by
 * putting "..." in its middle. GetDelimitedItem returns the item at an index in a delimited string
 * and treats double quotes specially. Each failure is labelled with its case so a table row can be
 * traced.
 */
#include "framework/KestrovaRoutines.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

using fw::GetDelimitedItem;
using fw::ShortenMiddle;

namespace {
// "abcdefghij..." of the given length.
QString Letters(int n)
{
    // Letters cycle a to z, so Letters(28) ends in "zab".
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}
} // namespace

TEST(ShortenMiddle, CutsTheMiddle)
{
    const QString fifty = Letters(50);
    const QString ten = Letters(10);
    // At max 38 or 39 the result is 17 leading characters, "..." and 18 trailing ones, 38 in all.
    // Any max of 3 or less gives "...", but empty text at 0 stays empty while at -1 it becomes
    // "...".
    const struct {
        const char *name;
        QString text;
        int maxLength;
        QString expected;
    } cases[] = {
        {"50 to 38", fifty, 38, fifty.left(17) + "..." + fifty.right(18)},
        {"50 to 39, one short", fifty, 39, fifty.left(17) + "..." + fifty.right(18)},
        {"50 to 4", fifty, 4, "..." + fifty.right(1)},
        {"38 fits 38", Letters(38), 38, Letters(38)},
        {"37 fits 38", Letters(37), 38, Letters(37)},
        {"10 to 5", ten, 5, "...j"},
        {"10 to 6", ten, 6, "a...ij"},
        {"10 to 3", ten, 3, "..."},
        {"10 to 1", ten, 1, "..."},
        {"10 to 0", ten, 0, "..."},
        {"10 to -5", ten, -5, "..."},
        {"empty to 0", "", 0, ""},
        {"empty to -1", "", -1, "..."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortenMiddle(c.text, c.maxLength), c.expected) << c.name;
}

TEST(ShortenMiddle, LengthIsTwiceHalfTheMaximum)
{
    const QString text = Letters(100);
    // The result length is the largest even number not above max, e.g. max 39 gives 38 and max 40
    // gives 40.
    for (int max = 4; max < 100; ++max)
        EXPECT_EQ(ShortenMiddle(text, max).size(), 2 * (max / 2)) << max;
}

TEST(GetDelimitedItem, SplitsStrictlyAtTheDelimiter)
{
    // An index past the end gives "" and spaces are kept. A leading quote runs the item to its
    // closing quote, with "" as a literal quote, or to the end if none closes it. Text after a
    // closing quote is the next item, and a quote inside an item is literal.
    const struct {
        const char *text;
        int index;
        const char *expected;
    } cases[] = {
        {"a|b|", 0, "a"},
        {"a|b|", 1, "b"},
        {"a|b|", 2, ""},
        {"a|b|", 3, ""},
        {"a| b", 1, " b"},
        {" a |b", 0, " a "},
        {"", 0, ""},
        {"a||c", 1, ""},
        {"a||c", 2, "c"},
        {"|a", 0, ""},
        {"|a", 1, "a"},
        {"a,b|c", 0, "a,b"},
        {"\"x|y\"|z", 0, "x|y"},
        {"\"x|y\"|z", 1, "z"},
        {"\"say \"\"hi\"\"\"|z", 0, "say \"hi\""},
        {"\"open|to the end", 0, "open|to the end"},
        {"\"q\"rest|z", 1, "rest"},
        {"\"q\"rest|z", 2, "z"},
        {"a\"b|c", 0, "a\"b"},
        {"\"\"|z", 0, ""},
        {"\"\"|z", 1, "z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetDelimitedItem(c.text, c.index, u'|'), QString(c.expected)) << c.text << " [" << c.index << "]";
    EXPECT_EQ(GetDelimitedItem("a;b", 1, u';'), "b");
}

TEST(GetDelimitedItem, ANegativeIndexIsTheListsIndexError)
{
    // A negative index raises the list index error naming that index.
    try {
        GetDelimitedItem("a|b", -1, u'|');
        FAIL() << "no error";
    } catch (const plat::EListError &e) {
        EXPECT_EQ(e.message(), "List index out of bounds (-1)");
    }
}
