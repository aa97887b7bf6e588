/*
 * Builds the bytes of an options store file for tests. The output is a fixed XML header and a
 * metadata block declaring SEQ, TYPE, DESCRIPTION and CONTENT fields, followed by one ROW element
 * per StoreRecord. StoreText writes each attribute only when the record holds a value, so tests
 * can produce rows that lack any of the fields.
 */
#pragma once
// Options store files for the tests, written out as the store's own layout:
// the indented data packet with CR LF line ends.
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// An unset seq, an empty type and an empty description each leave their attribute out of the ROW,
// just as an empty content does.
struct StoreRecord {
    std::optional<int> seq;
    QString type;
    QString description;
    QByteArray content;     // empty: no CONTENT attribute
};

inline QByteArray EscapedAttr(const QString &v)
{
    QString s = v;
    // The "&" replacement runs first so the ampersands added by the later replacements are not
    // escaped a second time, e.g. "a<b" becomes "a&lt;b" rather than "a&amp;lt;b".
    s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
    return s.toUtf8();
}

inline QByteArray StoreText(const std::vector<StoreRecord> &records)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                   "<DATAPACKET Version=\"2.0\">\r\n"
                   "  <METADATA>\r\n"
                   "    <FIELDS>\r\n"
                   "      <FIELD attrname=\"SEQ\" fieldtype=\"i4\"/>\r\n"
                   "      <FIELD attrname=\"TYPE\" fieldtype=\"string\" WIDTH=\"10\"/>\r\n"
                   "      <FIELD attrname=\"DESCRIPTION\" fieldtype=\"string\" WIDTH=\"200\"/>\r\n"
                   "      <FIELD attrname=\"CONTENT\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>\r\n"
                   "    </FIELDS>\r\n"
                   "    <PARAMS/>\r\n"
                   "  </METADATA>\r\n";
    // With no records, ROWDATA is written as one self-closing element instead of an open and close
    // pair with nothing between.
    if (records.empty()) {
        x += "  <ROWDATA/>\r\n";
    } else {
        x += "  <ROWDATA>\r\n";
        for (const StoreRecord &r : records) {
            x += "    <ROW";
            if (r.seq)
                x += " SEQ=\"" + QByteArray::number(*r.seq) + "\"";
            if (!r.type.isEmpty())
                x += " TYPE=\"" + EscapedAttr(r.type) + "\"";
            if (!r.description.isEmpty())
                x += " DESCRIPTION=\"" + EscapedAttr(r.description) + "\"";
            // Content is written as the base64 text of the raw bytes.
            if (!r.content.isEmpty())
                x += " CONTENT=\"" + r.content.toBase64() + "\"";
            x += "/>\r\n";
        }
        x += "  </ROWDATA>\r\n";
    }
    x += "</DATAPACKET>\r\n";
    return x;
}
