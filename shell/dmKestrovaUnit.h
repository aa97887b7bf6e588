#pragma once
// The data module: the four lookup lists read from the accounting database
// (customers, stock items, projects, stock locations), each an in-memory
// table behind a data source that the lookup views bind to. Created at
// start-up, lives for the whole run; only GetData writes to the tables.
// The data sources never start an edit, so typing in a bound view leaves
// the tables alone.
#include "platform/core/Variant.h"

#include <QObject>

namespace plat {
class ClientDataSet;
class DataSource;
}

class TdmKestrova : public QObject {
    Q_OBJECT
public:
    explicit TdmKestrova(QObject *parent = nullptr);
    ~TdmKestrova() override;

    plat::DataSource *dsAR_Customer;
    plat::ClientDataSet *cdsAR_Customer;
    plat::DataSource *dsItem;
    plat::ClientDataSet *cdsItem;
    plat::DataSource *dsProject;
    plat::ClientDataSet *cdsProject;
    plat::DataSource *dsLocation;
    plat::ClientDataSet *cdsLocation;

    // Reloads the four tables, in this order, through AComServer (a
    // Kestrova.BizApp object). ANewBoolean: the server's IsActive columns are
    // Booleans rather than 'T'/'F' texts. A failing statement raises; the
    // tables loaded before it keep their new rows, the later ones their old.
    void GetData(const plat::Variant &AComServer, bool ANewBoolean);
};

extern TdmKestrova *dmKestrova;
