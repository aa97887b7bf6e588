#pragma once
// What the shell's tests share: the program's title on the application
// object, scripted dialogs, and a stand-in import window with a factory that
// records every window the main window asks for.
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "shell/BarListWindows.h"
#include "shell/fmMainUnit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <ostream>
#include <vector>

namespace shelltest {

inline const QString kTitle = QStringLiteral("Kestrova Financial Accounting Mirandel Text Import");

// Installs scripted dialogs for the lifetime of the object.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs()
    {
        auto d = std::make_unique<plat::ScriptedDialogs>();
        m_dialogs = d.get();
        plat::Dialogs::install(std::move(d));
    }
    ~ScopedScriptedDialogs() { plat::Dialogs::install(nullptr); }
    plat::ScriptedDialogs &operator*() const { return *m_dialogs; }
    plat::ScriptedDialogs *operator->() const { return m_dialogs; }

private:
    plat::ScriptedDialogs *m_dialogs;
};

// The layout values of the two import menus that the stand-in registers.
constexpr int kOldLayout = 1;
constexpr int kNewLayout = 0;

// The import menus as the import library registers them.
inline QList<ImportMenu> ImportMenus()
{
    auto entry = [](const char *name, const char *caption, const char *hint, const char *windowCaption,
                    const char *bizType, const char *customerTable) {
        return ImportMenuEntry{name, caption, hint, windowCaption, bizType, customerTable};
    };
    return {
        {"dxbsi_Sales1", "Sales 1 - Old Format", kOldLayout,
         {entry("dxbbSLSO1", "Sales Oder 1...", "Sales Oder 1", "Sales Order 1 - Old...", "SL_SO", ""),
          entry("dxbb_SLIV1", "Invoice 1...", "Invoice 1", "Invoice 1 - Old...", "SL_IV", "AR_IV"),
          entry("dxbb_SLCN1", "Credit Note 1...", "Credit Note 1", "Credit Note 1 - Old...", "SL_CN", "AR_CN")}},
        {"dxbsi_Sales2", "&Sales 2 -New  Format", kNewLayout,
         {entry("dxbbSLSO2", "Sales Order 2...", "Sales Order 2...", "Sales Order 2 - New...", "SL_SO", ""),
          entry("dxbb_SLIV2", "Invoice 2...", "Invoice 2", "Invoice 2 - New...", "SL_IV", "AR_IV"),
          entry("dxbb_SLCN2", "Credit Note 2...", "Credit Note 2", "Credit Note 2 - New...", "SL_CN", "AR_CN")}},
    };
}

struct CreatedWindow {
    int layout;
    QString caption;
    QString bizType;
    QString customerTable;
};

// An import window as the import library behaves towards the main window:
// copies the context, counts itself, lists itself, and leaves the list when
// it goes.
class StubImportWindow : public QWidget {
public:
    StubImportWindow(TfmMain *owner, std::vector<QString> *closeLog)
        : m_owner(owner), m_closeLog(closeLog)
    {
        setWindowTitle(owner->lCaption);
        ++owner->CreatedMDICount;
        owner->dxBarListWindows->addObject(windowTitle(), this);
    }
    ~StubImportWindow() override
    {
        if (fmMain)
            fmMain->dxBarListWindows->removeObject(this);
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (m_closeLog)
            m_closeLog->push_back(objectName());
        QWidget::closeEvent(e);
    }

private:
    TfmMain *m_owner;
    std::vector<QString> *m_closeLog;
};

// The menus and the factory the program entry would register, the factory
// recording what it creates.
struct RecordingFactory {
    std::vector<CreatedWindow> created;
    std::vector<StubImportWindow *> windows;
    std::vector<QString> closed;

    void install(TfmMain &main)
    {
        main.setImportMenus(ImportMenus());
        main.setImportWindowFactory([this](int layout, TfmMain *owner) -> QWidget * {
            created.push_back({layout, owner->lCaption, owner->lBizType, owner->vBizType});
            auto *w = new StubImportWindow(owner, &closed);
            w->setObjectName(QStringLiteral("window%1").arg(created.size()));
            windows.push_back(w);
            return w;
        });
    }
};

inline void deletePending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace shelltest

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
