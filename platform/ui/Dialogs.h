#pragma once
// The one seam through which the program asks the user anything: file dialogs
// and message boxes. The real implementation uses QFileDialog and QMessageBox;
// tests install a scripted one (ScriptedDialogs) that answers without a person.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

class QWidget;

namespace plat {

struct OpenFileRequest {
    QString title;
    QString filter;            // "Name (*.ext)|*.ext|All Files (*.*)|*.*"
    QString defaultExt;        // without dot
    QString initialDir;
    QString fileName;          // pre-filled name, usually empty
};

enum class MessageKind { Error, Information, Warning, Confirmation };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen file's full name, or nothing when the user cancels.
    virtual std::optional<QString> openFile(QWidget *parent, const OpenFileRequest &req) = 0;
    virtual std::optional<QString> saveFile(QWidget *parent, const OpenFileRequest &req) = 0;
    virtual void showError(QWidget *parent, const QString &message) = 0;
    virtual void showInformation(QWidget *parent, const QString &message) = 0;
    // OK / Cancel; true for OK.
    virtual bool confirm(QWidget *parent, const QString &message) = 0;

    static Dialogs &current();
    static void install(std::unique_ptr<Dialogs> d);   // replaces; nullptr restores the real one
};

// Converts "A (*.a)|*.a|B|*.b" into Qt's "A (*.a);;B (*.b)".
QString ToQtFilter(const QString &vclFilter);

// Test double: answers in order from its queues and records every request.
class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        QString kind;          // "open", "save", "error", "information", "confirm"
        QString text;          // title for file dialogs, message otherwise
        OpenFileRequest request;
        QPointer<QWidget> parent;   // the window the box or dialog would belong to
    };
    std::deque<std::optional<QString>> fileAnswers;   // empty queue: cancel
    std::deque<bool> confirmAnswers;                  // empty queue: OK
    std::vector<Asked> asked;

    std::optional<QString> openFile(QWidget *, const OpenFileRequest &req) override;
    std::optional<QString> saveFile(QWidget *, const OpenFileRequest &req) override;
    void showError(QWidget *, const QString &message) override;
    void showInformation(QWidget *, const QString &message) override;
    bool confirm(QWidget *, const QString &message) override;

    QStringList messages() const;                     // texts of error/information boxes, in order
};

} // namespace plat
