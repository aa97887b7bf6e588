// Any bytes decode into lines without a crash, and Windows-1252 text survives
// a decode and encode unchanged.
#include "platform/core/TextFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = plat::DecodeTextLines(bytes);
    for (const QString &line : lines)
        if (line.contains(u'\r') || line.contains(u'\n'))
            std::abort();
    if (plat::EncodeAnsi(plat::DecodeAnsi(bytes)) != bytes)
        std::abort();
    return 0;
}
