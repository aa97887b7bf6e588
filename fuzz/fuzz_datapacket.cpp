// Any bytes given to a table as its data packet either load or fail with a
// loading error; a packet that loads is written back, re-indented and read
// again to the same bytes, and its rows can be walked and read as text. The
// re-indenting of any text either fails with that error or gives a text
// that re-indents to itself.
#include "platform/core/Errors.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataPacket.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray formatted;
    bool wellFormed = true;
    try {
        formatted = plat::FormatDataPacketXml(bytes);
    } catch (const plat::EDatabaseError &) {
        wellFormed = false;   // the refusal a damaged text must get
    }
    if (wellFormed && plat::FormatDataPacketXml(formatted) != formatted)
        std::abort();   // re-indenting is stable
    plat::ClientDataSet ds;
    try {
        ds.setData(bytes);
    } catch (const plat::EDatabaseError &) {
        if (ds.active())
            std::abort();   // a failed load leaves the table as it was
        return 0;
    }
    const QByteArray packet = ds.dataPacket();
    plat::ClientDataSet back;
    back.setData(plat::FormatDataPacketXml(packet));
    if (back.dataPacket() != packet)
        std::abort();
    for (ds.first(); !ds.eof(); ds.next())
        for (int f = 0; f < ds.fieldCount(); ++f)
            (void)ds.fields(f)->asString();
    return 0;
}
