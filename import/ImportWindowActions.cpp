// The import window's commands that act on loaded documents: verification,
// posting, the marking commands, and the auxiliary methods they share.
#include "framework/KestrovaRoutines.h"
#include "framework/KestrovaUiRoutines.h"
#include "import/DocumentTypes.h"
#include "import/ImportChecks.h"
#include "import/ImportRules.h"
#include "import/ImportWindow.h"
#include "platform/core/Errors.h"
#include "platform/core/Regional.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridTableView.h"
#include "platform/ui/InputHold.h"
#include "platform/ui/LookupComboBox.h"
#include "shell/BizAppCalls.h"
#include "shell/fmMainUnit.h"
#include "shell/fmProgressBarUnit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <exception>

using plat::Variant;

namespace {

TfmProgressBar &progressWindow()
{
    if (!fmProgressBar)
        throw plat::Exception(QStringLiteral("The progress window is gone."));
    return *fmProgressBar;
}

void showProgress(const QString &caption, int maximum, int position)
{
    TfmProgressBar &p = progressWindow();
    p.setWindowTitle(caption);
    p.gOverall->setMaximum(maximum);
    p.gOverall->setValue(position);
}

// When a walk over the documents shows its progress and lets the window
// messages through: at the first and the last document, and in between at
// most once every 40 ms. A pass per document would spend most of the run
// repainting; people see no more than this.
class ProgressPace {
public:
    bool due(int position, int count)
    {
        if (position == 1 || position >= count || !m_since.isValid() || m_since.elapsed() >= 40) {
            m_since.start();
            return true;
        }
        return false;
    }

private:
    QElapsedTimer m_since;
};

QString textOf(const Variant &v)
{
    return v.isEmptyOrNull() ? QString() : v.toString();
}

// Runs the closing steps one after another, each in any case; the first
// error (the run's own, else the first step's) is the one that goes on.
class Closing {
public:
    template <typename F>
    void step(F f)
    {
        try {
            f();
        } catch (...) {
            if (!m_error)
                m_error = std::current_exception();
        }
    }
    void fail(std::exception_ptr e)
    {
        if (!m_error)
            m_error = std::move(e);
    }
    bool failed() const { return bool(m_error); }
    void finish()
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::exception_ptr m_error;
};

// --- the late-bound calls of posting
Variant findIn(const Variant &owner, const QString &collection, const Variant &name)
{
    const Variant list = owner.get(collection);
    return list.call(QStringLiteral("Find"), name);
}

// A fresh field object for every put; none outlives it.
void putField(const Variant &dataSet, const QString &field, const QString &property, const Variant &value)
{
    const Variant f = dataSet.call(QStringLiteral("FindField"), Variant(field));
    f.put(property, value);
}

void putTaxInclusive(const Variant &dataSet, bool isNBoolean)
{
    if (isNBoolean)
        putField(dataSet, QStringLiteral("TaxInclusive"), QStringLiteral("AsBoolean"), Variant(false));
    else
        putField(dataSet, QStringLiteral("TaxInclusive"), QStringLiteral("AsFloat"), Variant(0));
}

QString descriptionOf(const QString &bizType)
{
    return QString::fromLatin1(imp::DocumentTypeOf(bizType).postingDescription);
}

} // namespace

// ---------------------------------------------------------------- auxiliary methods

QString TImportWindow::ValueOfBarStr(const QString &AStr, int AIndex)
{
    return fw::GetDelimitedItem(AStr, AIndex, QLatin1Char('|'));
}

Variant TImportWindow::GetDiscountedValue(Variant AValue, QString Discount)
{
    return imp::DiscountedValue(AValue, Discount);
}

QString TImportWindow::GetCode(const QString &ACode, const QString &ATable, const QString &AFld)
{
    plat::ClientDataSet found;
    shell::OpenSQL(found, ComServer, imp::CodeLookupStatement(ACode, ATable, AFld));
    if (found.recordCount() == 0)
        return {};
    found.first();
    return plat::Trim(found.fieldByName(QStringLiteral("Code"))->asString());
}

QString TImportWindow::GetUOM(const QString &ACode, const QString &AType)
{
    QString result = AType;
    plat::ClientDataSet found;
    shell::OpenSQL(found, ComServer, imp::UomLookupStatement(ACode, AType));
    if (found.recordCount() > 0) {
        found.first();
        result = found.fieldByName(QStringLiteral("UOM"))->asString();
    }
    return result;
}

// ---------------------------------------------------------------- verification

void TImportWindow::btnVerifyClick()
{
    if (actionRunning())
        return;
    ActionScope running(*this);
    plat::ui::InputHold hold(this);
    mainWindow().ShowWait([this] { VerifyDocuments(); });
}

void TImportWindow::VerifyDocuments()
{
    TfmMain &main = mainWindow();
    auto option = [this](const char *key) { return fw::ReadOption(sOptionPath, QString::fromLatin1(key)); };
    auto optionNumber = [&](const char *key) { return imp::OptionNumber(option(key)); };
    auto field = [](plat::ClientDataSet *t, const char *name) { return t->fieldByName(QString::fromLatin1(name)); };

    // The document and the line at which a run stops show what stopped it
    // beside their other findings, never the "Ok" they may have had before.
    auto checkShowingStop = [&](const auto &check, QStringList &messages, plat::ClientDataSet *table) {
        try {
            check();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            Closing stopped;
            stopped.fail(error);
            stopped.step([&] {
                messages.removeAll(QStringLiteral("Ok"));
                messages << plat::MessageOf(error);
                table->edit();
                field(table, "Status")->setAsString(imp::StatusText(messages));
            });
            stopped.finish();
        }
    };

    auto verifyLine = [&] {
        const QString productCode = field(cdsDetail, "Remark1")->asString();
        // An empty product code would be the pattern '%%', which takes any item.
        const QString code = optionNumber("MirandelCodeAsItemCode") != 0 ? productCode
                             : plat::Trim(productCode).isEmpty()
                                 ? QString()
                                 : GetCode(productCode, QStringLiteral("ST_Item"), QStringLiteral("NOTE"));
        if (plat::Trim(code).isEmpty()) {
            *lSLD << QStringLiteral("No Item Code Found");
            cdsDetail->edit();
            field(cdsDetail, "Status")->setAsString(imp::StatusText(*lSLD));
            field(cdsMain, "Checked")->setAsString(QStringLiteral("F"));
        } else {
            if (optionNumber("MirandelCodeAsItemCode") == 1
                && !main.VerifyRecord(QStringLiteral("ST_ITEM"), QStringLiteral("Code"), QString(), Variant(code))) {
                *lSLD << QStringLiteral("No Item Code Found");
                field(cdsMain, "Checked")->setAsString(QStringLiteral("F"));
            }
            if (lSLD->isEmpty())
                *lSLD << QStringLiteral("Ok");
            cdsDetail->edit();
            field(cdsDetail, "ItemCode")->setAsString(code);
            field(cdsDetail, "Status")->setAsString(imp::StatusText(*lSLD));
            plat::Field *rate = field(cdsDetail, "Rate");
            rate->setValue(main.GetSTRate(code));
            const std::optional<imp::LineQuantity> q = imp::QuantityOfLine(
                field(cdsDetail, "Qty_CA")->asCurrency(), field(cdsDetail, "Qty_PCS")->asCurrency(), rate->asCurrency());
            if (q) {
                field(cdsDetail, "Qty")->setAsCurrency(q->qty);
                field(cdsDetail, "UOM")->setAsString(option(q->unit == imp::UnitKind::Cases ? "UOM_Cases" : "UOM_Pieces"));
            }
        }
        cdsDetail->post();
        lSLD->clear();
    };

    auto verifyDocument = [&] {
        const QString documents = QString::fromLatin1(imp::DocumentTypeOf(lBizType).duplicateTable);
        if (main.VerifyRecord(documents, QStringLiteral("DocNo"), QString(), field(cdsMain, "DocNo")->value()))
            *lSLM << QStringLiteral("Document Already Existed");
        const QString retailer = field(cdsMain, "CompanyName")->asString();
        const QString code = optionNumber("RetailAsCompCode") == 0
                                 ? GetCode(retailer, QStringLiteral("AR_Customer"), QStringLiteral("Remark"))
                                 : retailer;
        cdsMain->edit();
        plat::Field *customer = field(cdsMain, "Code");
        customer->setAsString(code);
        if (!main.VerifyRecord(QStringLiteral("AR_Customer"), QStringLiteral("Code"), QString(), Variant(customer->asString()))) {
            *lSLM << QStringLiteral("No Company Code Found");
            field(cdsMain, "Checked")->setAsString(QStringLiteral("F"));
        }
        // Posted, it would be a document of the Rounding line alone.
        if (cdsDetail->isEmpty()) {
            *lSLM << QStringLiteral("No Detail Line");
            field(cdsMain, "Checked")->setAsString(QStringLiteral("F"));
        }
        if (lSLM->isEmpty())
            *lSLM << QStringLiteral("Ok");
        field(cdsMain, "Status")->setAsString(imp::StatusText(*lSLM));
        cdsDetail->first();
        while (!cdsDetail->eof()) {
            checkShowingStop(verifyLine, *lSLD, cdsDetail);
            cdsDetail->next();
        }
    };

    // Lines join their document by number alone: documents that share a
    // number would each take the lines of all of them. Neither is looked up.
    auto markDuplicate = [&] {
        *lSLM << QStringLiteral("Duplicate Document No. in File");
        const QString status = imp::StatusText(*lSLM);
        cdsMain->edit();
        field(cdsMain, "Status")->setAsString(status);
        field(cdsMain, "Checked")->setAsString(QStringLiteral("F"));
        cdsDetail->first();
        while (!cdsDetail->eof()) {
            cdsDetail->edit();
            field(cdsDetail, "Status")->setAsString(status);
            cdsDetail->post();
            cdsDetail->next();
        }
    };

    lSLM = std::make_unique<QStringList>();
    lSLD = std::make_unique<QStringList>();
    Closing closing;
    bool mainLocked = false;
    bool detailLocked = false;
    closing.step([&] {
        progressWindow().show();
        gvMain->beginUpdate();
        mainLocked = true;
        gvDetail->beginUpdate();
        detailLocked = true;
        const QSet<QString> repeated = imp::RepeatedDocumentNumbers(*cdsMain);
        int counter = 0;
        ProgressPace pace;
        plat::ui::DeferredFollowing following{gvMain, gvDetail};
        cdsMain->first();
        while (!cdsMain->eof()) {
            ++counter;
            const int count = cdsMain->recordCount();
            if (pace.due(counter, count)) {
                showProgress(QStringLiteral("Verifying Document No :- ") + field(cdsMain, "DocNo")->asString(), count,
                             counter);
                // Under the locks the grids take the walk's position but
                // show nothing of it until the locks end.
                following.now();
                plat::Application::instance().processMessages();
            }
            // A copy that the user had unmarked is flagged too: marked again
            // later, it would take the lines of every copy.
            if (repeated.contains(field(cdsMain, "DocNo")->asString()))
                markDuplicate();
            else if (field(cdsMain, "Checked")->asString() == QLatin1String("T"))
                checkShowingStop(verifyDocument, *lSLM, cdsMain);
            lSLM->clear();
            lSLD->clear();
            cdsMain->next();
        }
    });
    closing.step([&] {
        lSLM.reset();
        lSLD.reset();
    });
    if (detailLocked)
        gvDetail->endUpdate();
    if (mainLocked)
        gvMain->endUpdate();
    closing.step([&] {
        // The line a failure left in edit mode is committed with its document.
        cdsDetail->checkBrowseMode();
        cdsMain->first();
    });
    closing.step([&] { progressWindow().hide(); });
    // Only a run that checked every document makes them postable.
    btnPost->setEnabled(!closing.failed());
    closing.finish();
}

// ---------------------------------------------------------------- posting

void TImportWindow::btnPostClick()
{
    if (actionRunning())
        return;
    ActionScope running(*this);
    plat::ui::InputHold hold(this);
    mainWindow().ShowWait([this] { PostDocuments(); });
}

void TImportWindow::PostDocuments()
{
    TfmMain &main = mainWindow();
    auto field = [](plat::ClientDataSet *t, const char *name) { return t->fieldByName(QString::fromLatin1(name)); };
    const QString S_Value = QStringLiteral("Value");
    const QString S_AsString = QStringLiteral("AsString");

    BizObject = findIn(ComServer, QStringLiteral("BizObjects"), Variant(lBizType).byRef());
    Variant lMainDataSet;
    Variant lDetailDataSet;
    Closing closing;
    closing.step([&] {
        lMainDataSet = findIn(BizObject, QStringLiteral("DataSets"), Variant(QStringLiteral("MainDataSet")));
        lDetailDataSet = findIn(BizObject, QStringLiteral("DataSets"), Variant(QStringLiteral("cdsDocDetail")));
        const auto repeated = imp::RepeatedDocumentNumbers(*cdsMain);
        progressWindow().show();
        int i = 0;
        ProgressPace pace;
        // The grids follow the walk at the passes of message processing
        // only: following every move costs a scroll, and on X a round trip
        // to the server, per document. An error ends the scope, and they
        // stand on the document that failed.
        plat::ui::DeferredFollowing following{gvMain, gvDetail};
        cdsMain->first();
        while (!cdsMain->eof()) {
            ++i;
            const int count = cdsMain->recordCount();
            if (pace.due(i, count)) {
                showProgress(QStringLiteral("Posting Document No :- ") + field(cdsMain, "DocNo")->asString(), count, i);
                following.now();
                plat::Application::instance().processMessages();
            }
            // Passed over as unmarked ones, whatever their marks: a document
            // without lines, which would be the Rounding line alone, and one
            // whose number the file repeats, which would take the lines of
            // every document of that number.
            if (field(cdsMain, "Checked")->asString() == QLatin1String("T") && !cdsDetail->isEmpty()
                && !repeated.contains(field(cdsMain, "DocNo")->asString())) {
                BizObject.call(QStringLiteral("New"));
                const QString project = textOf(edProject->editValue());
                const bool withProject = !plat::Trim(project).isEmpty();
                putField(lMainDataSet, QStringLiteral("DocKey"), S_Value, Variant::fromI1(-1));
                putField(lMainDataSet, QStringLiteral("DocNo"), S_AsString, Variant(field(cdsMain, "DocNo")->asString()));
                plat::Field *date = field(cdsMain, "DocDate");
                putField(lMainDataSet, QStringLiteral("DocDate"), S_Value,
                         date->isNull() ? Variant::null() : Variant(date->asDateTime()));
                putField(lMainDataSet, QStringLiteral("Code"), S_AsString, Variant(field(cdsMain, "Code")->asString()));
                if (withProject)
                    putField(lMainDataSet, QStringLiteral("Project"), S_AsString, Variant(project));
                putField(lMainDataSet, QStringLiteral("Description"), S_AsString, Variant(descriptionOf(lBizType)));

                plat::Currency V;
                cdsDetail->first();
                while (!cdsDetail->eof()) {
                    lDetailDataSet.call(QStringLiteral("Append"));
                    putField(lDetailDataSet, QStringLiteral("DtlKey"), S_Value, Variant::fromI1(-1));
                    putField(lDetailDataSet, QStringLiteral("DocKey"), S_Value, Variant::fromI1(-1));
                    putField(lDetailDataSet, QStringLiteral("ItemCode"), S_AsString,
                             Variant(field(cdsDetail, "ItemCode")->asString()));
                    if (withProject)
                        putField(lDetailDataSet, QStringLiteral("Project"), S_AsString, Variant(project));
                    const QString location = textOf(edLocation->editValue());
                    if (!plat::Trim(location).isEmpty())
                        putField(lDetailDataSet, QStringLiteral("Location"), S_AsString, Variant(location));
                    if (imp::DocumentTypeOf(lBizType).linesCarryDescription2)
                        putField(lDetailDataSet, QStringLiteral("Description2"), S_AsString,
                                 Variant(field(cdsDetail, "Description2")->asString()));
                    putField(lDetailDataSet, QStringLiteral("Qty"), S_Value, Variant(field(cdsDetail, "Qty")->asCurrency()));
                    putField(lDetailDataSet, QStringLiteral("UOM"), S_AsString, Variant(field(cdsDetail, "UOM")->asString()));
                    putField(lDetailDataSet, QStringLiteral("Disc"), S_AsString, Variant(field(cdsDetail, "Disc")->asString()));
                    putField(lDetailDataSet, QStringLiteral("Tax"), S_AsString, Variant(field(cdsDetail, "Tax")->asString()));
                    putTaxInclusive(lDetailDataSet, main.IsNBoolean);
                    const plat::Currency amount = field(cdsDetail, "Amount")->asCurrency();
                    putField(lDetailDataSet, QStringLiteral("Amount"), S_Value, Variant(amount));
                    putField(lDetailDataSet, QStringLiteral("TaxAmt"), S_Value, Variant(field(cdsDetail, "TaxAmt")->asCurrency()));
                    lDetailDataSet.call(QStringLiteral("Post"));
                    V += amount;
                    cdsDetail->next();
                }

                const plat::Currency docAmt = field(cdsMain, "DocAmt")->asCurrency();
                if (V != docAmt) {
                    // The server takes the appended rounding line with the
                    // document at Save; it gets no Post of its own.
                    lDetailDataSet.call(QStringLiteral("Append"));
                    putField(lDetailDataSet, QStringLiteral("DtlKey"), S_Value, Variant::fromI1(-1));
                    putField(lDetailDataSet, QStringLiteral("DocKey"), S_Value, Variant::fromI1(-1));
                    putField(lDetailDataSet, QStringLiteral("ItemCode"), S_AsString, Variant(QStringLiteral("Rounding")));
                    putField(lDetailDataSet, QStringLiteral("Qty"), S_Value, Variant(1));
                    putField(lDetailDataSet, QStringLiteral("UnitPrice"), S_Value, Variant(docAmt - V));
                    putTaxInclusive(lDetailDataSet, main.IsNBoolean);
                }
                BizObject.call(QStringLiteral("Save"));
            }
            cdsMain->next();
        }
        following.now();
        // The progress window stays on top until the closing steps hide it; a
        // box of its own goes above it, where its OK button can be reached.
        plat::Dialogs::current().showInformation(&progressWindow(), QStringLiteral("Done"));
    });
    closing.step([&] { progressWindow().hide(); });
    closing.step([&] { BizObject.call(QStringLiteral("Close")); });
    lMainDataSet = Variant::null();
    lDetailDataSet = Variant::null();
    closing.finish();
}

// ---------------------------------------------------------------- marking

void TImportWindow::MarkHighlighted1Click()
{
    if (actionRunning())
        return;
    ActionScope running(*this);
    mainWindow().ShowWait([this] { MarkHighlightedDocuments(); });
}

void TImportWindow::ClearHighlighted1Click()
{
    if (actionRunning())
        return;
    ActionScope running(*this);
    mainWindow().ShowWait([this] { UnmarkHighlightedDocuments(); });
}

void TImportWindow::MarkAll1Click()
{
    if (actionRunning())
        return;
    ActionScope running(*this);
    mainWindow().ShowWait([this] { MarkAllDocuments(); });
}

void TImportWindow::ClearAll1Click()
{
    if (actionRunning())
        return;
    ActionScope running(*this);
    mainWindow().ShowWait([this] { UnmarkAllDocuments(); });
}

void TImportWindow::MarkHighlightedDocuments()
{
    fw::MarkSelectedRows(QStringLiteral("T"), *dsMain, *gvMain);
}

void TImportWindow::UnmarkHighlightedDocuments()
{
    fw::MarkSelectedRows(QStringLiteral("F"), *dsMain, *gvMain);
}

void TImportWindow::MarkAllDocuments()
{
    fw::MarkAllRows(QStringLiteral("T"), *dsMain);
}

void TImportWindow::UnmarkAllDocuments()
{
    fw::MarkAllRows(QStringLiteral("F"), *dsMain);
}
