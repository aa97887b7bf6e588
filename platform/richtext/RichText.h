#pragma once
// Rich text (RTF) in place of a rich-text control: the writer gives the document
// such a control saves when it holds one line of text, the readers take any RTF
// as such a control reads it. Malformed RTF never fails: unbalanced braces end
// the document, unknown control words are skipped.
#include <QString>
#include <QTextDocument>
#include <memory>

namespace plat {

// An RTF document (Windows-1252, Tahoma 8 pt) holding `text` as its one line;
// line breaks inside the text become paragraph ends.
QString PlainToRtf(const QString &text);

// True when the text starts with "{\rtf", the test a rich-text control makes.
bool IsRtf(const QString &text);

// The text of the document: paragraphs (\par, \line, \row, \page) joined by
// CR LF, the last paragraph end adding no empty line; \tab as a tab; \'hh in
// Windows-1252; \uN with \ucN fallback skipping; destinations the reader does
// not show (\*, font and colour tables, styles, info, pictures, headers and
// footers, field instructions) left out. Text that is not RTF comes back as is.
QString RtfToPlain(const QString &rtf);

// The document for display: paragraphs with alignment, and runs with bold,
// italic, underline, font size and font family. Text that is not RTF becomes
// plain text.
void RtfToDocument(const QString &rtf, QTextDocument &document);
std::unique_ptr<QTextDocument> RtfToDocument(const QString &rtf);

} // namespace plat
