// Any text reads as RTF without a crash or a hang, and the writer's document
// reads back as the text it was given (line ends as CR LF).
#include "platform/core/TextFile.h"
#include "platform/richtext/RichText.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses: text as it is, or behind an RTF header.
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QString text = plat::DecodeAnsi(bytes);
    if (data[0] & 1)
        text.prepend(QStringLiteral("{\\rtf1 "));

    const QString plain = plat::RtfToPlain(text);
    static QTextDocument document;   // cleared by every load
    plat::RtfToDocument(text, document);

    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
    QString expected = text;
    expected.replace(lineEnds, QStringLiteral("\r\n"));
    if (plat::RtfToPlain(plat::PlainToRtf(text)) != expected)
        std::abort();
    (void)plain;
    return 0;
}
