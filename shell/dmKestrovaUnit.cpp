/*
 * Holds the four lookup lists as in-memory tables, each behind a data source, and GetData reloads
 * all of them from the server. The global pointer names the current instance and is cleared when
 * that instance goes.
 */
#include "shell/dmKestrovaUnit.h"

#include "platform/dataset/ClientDataSet.h"
#include "shell/BizAppCalls.h"

TdmKestrova *dmKestrova = nullptr;

namespace {

plat::DataSource *makeSource(QObject *owner, const char *name, plat::ClientDataSet *table)
{
    auto *source = new plat::DataSource(owner);
    source->setObjectName(QString::fromLatin1(name));
    source->setAutoEdit(false);
    source->setDataSet(table);
    return source;
}

plat::ClientDataSet *makeTable(QObject *owner, const char *name)
{
    auto *table = new plat::ClientDataSet(owner);
    table->setObjectName(QString::fromLatin1(name));
    return table;
}

} // namespace

TdmKestrova::TdmKestrova(QObject *parent)
    : QObject(parent),
      dsAR_Customer(nullptr),
      cdsAR_Customer(makeTable(this, "cdsAR_Customer")),
      dsItem(nullptr),
      cdsItem(makeTable(this, "cdsItem")),
      dsProject(nullptr),
      cdsProject(makeTable(this, "cdsProject")),
      dsLocation(nullptr),
      cdsLocation(makeTable(this, "cdsLocation"))
{
    setObjectName(QStringLiteral("dmKestrova"));
    // Each source is made only after all four tables exist, since it binds its table.
    dsAR_Customer = makeSource(this, "dsAR_Customer", cdsAR_Customer);
    dsItem = makeSource(this, "dsItem", cdsItem);
    dsProject = makeSource(this, "dsProject", cdsProject);
    dsLocation = makeSource(this, "dsLocation", cdsLocation);
}

TdmKestrova::~TdmKestrova()
{
    // Only the instance the global points at clears it, so deleting any other instance leaves the
    // global alone.
    if (dmKestrova == this)
        dmKestrova = nullptr;
}

void TdmKestrova::GetData(const plat::Variant &AComServer, bool ANewBoolean)
{
    // With ANewBoolean true the filter reads 'WHERE IsActive ORDER BY Code'; with false it reads
    // 'WHERE IsActive ='T' ORDER BY Code'.
    const QString active = ANewBoolean ? QStringLiteral(" ") : QStringLiteral(" ='T' ");
    shell::OpenSQL(*cdsAR_Customer, AComServer,
                   QStringLiteral("SELECT Code,CompanyName,CurrencyCode FROM AR_Customer WHERE Status NOT IN ('I', 'S') ORDER BY Code"));
    shell::OpenSQL(*cdsItem, AComServer,
                   QStringLiteral("SELECT Code, Description, BALSQTY FROM ST_ITEM WHERE IsActive ") + active + QStringLiteral("ORDER BY Code"));
    shell::OpenSQL(*cdsProject, AComServer,
                   QStringLiteral("SELECT Code, Description FROM PROJECT WHERE IsActive ") + active + QStringLiteral("ORDER BY Code"));
    shell::OpenSQL(*cdsLocation, AComServer,
                   QStringLiteral("SELECT Code, Description, Attention FROM ST_LOCATION WHERE IsActive ") + active + QStringLiteral("ORDER BY Code"));
}
