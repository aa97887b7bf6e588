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

struct CreatedWindow {
    ImportLayout layout;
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

// The factory the program entry would register, recording what it creates.
struct RecordingFactory {
    std::vector<CreatedWindow> created;
    std::vector<StubImportWindow *> windows;
    std::vector<QString> closed;

    void install(TfmMain &main)
    {
        main.setImportWindowFactory([this](ImportLayout layout, TfmMain *owner) -> QWidget * {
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
