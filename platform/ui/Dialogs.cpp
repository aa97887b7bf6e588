/*
 * Supplies the program's single dialog service and the pieces around it. Dialogs::current() lazily
 * creates a Qt-backed QtDialogs unless install() has put another object in the shared slot.
 * QtDialogs sends file requests through run(), which first converts the filter with ToQtFilter,
 * and message boxes through box(). Both build the dialog on the heap, watch it with a QPointer and
 * free it with a scope guard. ScriptedDialogs records each request in asked and takes its answers
 * from its queues in order.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

namespace plat {

namespace {

// Title for error and information boxes: the application's own title, or the Qt application name
// when that title is empty. confirm uses a fixed "Confirm" instead.
QString boxTitle()
{
    const QString t = Application::instance().title();
    return t.isEmpty() ? QCoreApplication::applicationName() : t;
}

class QtDialogs : public Dialogs {
public:
    std::optional<QString> openFile(QWidget *parent, const OpenFileRequest &req) override
    {
        return run(parent, req, QFileDialog::AcceptOpen);
    }
    std::optional<QString> saveFile(QWidget *parent, const OpenFileRequest &req) override
    {
        return run(parent, req, QFileDialog::AcceptSave);
    }
    void showError(QWidget *parent, const QString &message) override
    {
        box(parent, QMessageBox::Critical, boxTitle(), message, QMessageBox::Ok);
    }
    void showInformation(QWidget *parent, const QString &message) override
    {
        box(parent, QMessageBox::Information, boxTitle(), message, QMessageBox::Ok);
    }
    bool confirm(QWidget *parent, const QString &message) override
    {
        // Anything but OK counts as a refusal. This includes Cancel, closing the box, and box()
        // returning Cancel because the parent destroyed it during exec.
        return box(parent, QMessageBox::Question, QStringLiteral("Confirm"), message,
                   QMessageBox::Ok | QMessageBox::Cancel)
            == QMessageBox::Ok;
    }

private:
    // The button that closed the box; Cancel when its parent took it along
    // (on the heap and guarded, as the file dialogs are).
    static QMessageBox::StandardButton box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                           const QString &message, QMessageBox::StandardButtons buttons)
    {
        QPointer<QMessageBox> b = new QMessageBox(icon, title, message, buttons, parent);
        // Runs on every way out of box(). If the parent already deleted the box, the QPointer is
        // null and deleting null does nothing.
        const auto freeBox = qScopeGuard([&b] { delete b; });
        // Messages carry text from files and from the server: "<b>x</b>"
        // is shown as it is, not as bold "x".
        b->setTextFormat(Qt::PlainText);
        // With Ok|Cancel, Enter picks OK; with Ok alone it is the only button anyway.
        b->setDefaultButton(QMessageBox::Ok);
        b->exec();
        // The QPointer is tested before use, because the box may no longer exist once exec
        // returns.
        return b ? b->standardButton(b->clickedButton()) : QMessageBox::Cancel;
    }

    static std::optional<QString> run(QWidget *parent, const OpenFileRequest &req, QFileDialog::AcceptMode mode)
    {
        // On the heap and guarded: the parent may go while the dialog's own
        // loop runs, and takes its children with it.
        QPointer<QFileDialog> dlg = new QFileDialog(parent, req.title, req.initialDir);
        const auto freeDialog = qScopeGuard([&dlg] { delete dlg; });
        dlg->setAcceptMode(mode);
        // Opening demands a file that exists; saving accepts any name, including one not yet
        // created.
        dlg->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!req.filter.isEmpty())
            dlg->setNameFilter(ToQtFilter(req.filter));
        // A default extension of "*.*" or "*" adds nothing.
        QString ext = req.defaultExt;
        // ".txt" becomes "txt" and is set as the suffix. "*.*" or "*" contain '*' and are skipped,
        // as is an empty extension.
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (!ext.isEmpty() && !ext.contains(QLatin1Char('*')))
            dlg->setDefaultSuffix(ext);
        if (!req.fileName.isEmpty())
            dlg->selectFile(req.fileName);
        // The short-circuit order matters: !dlg is checked before selectedFiles(), so a dialog
        // deleted during exec is never touched.
        if (dlg->exec() != QDialog::Accepted || !dlg || dlg->selectedFiles().isEmpty())
            return std::nullopt;
        // The file modes set above allow one selection, so the first entry is the answer.
        return dlg->selectedFiles().constFirst();
    }
};

// A function-local static slot shared by current() and install(). It is created on first use and
// holds the installed object until it is replaced or the program ends.
std::unique_ptr<Dialogs> &installed()
{
    static std::unique_ptr<Dialogs> d;
    return d;
}

} // namespace

// A reference returned here stays valid only until the next install(). After install(nullptr), the
// next call creates a fresh QtDialogs.
Dialogs &Dialogs::current()
{
    auto &d = installed();
    if (!d)
        d = std::make_unique<QtDialogs>();
    return *d;
}

void Dialogs::install(std::unique_ptr<Dialogs> d)
{
    installed() = std::move(d);
}

QString ToQtFilter(const QString &vclFilter)
{
    const QStringList parts = vclFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        // With an odd number of parts, the last name has no pattern part and falls back to "*"
        // below.
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        // Skips empty pairs, such as the trailing piece in "A|*.a|".
        if (name.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        QStringList list;
        for (QString p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" matches every file on Windows, names without a dot too.
            list << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        QString label = name;
        // Drops a pattern list already in the name ("Text (*.txt)" becomes "Text"), because the
        // patterns are appended again below.
        const int paren = label.indexOf(QLatin1Char('('));
        if (paren >= 0)
            label = label.left(paren).trimmed();
        // A pair with no name is labelled by its patterns: "|*.b" gives "*.b (*.b)".
        out << QStringLiteral("%1 (%2)").arg(label.isEmpty() ? list.join(QLatin1Char(' ')) : label, list.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// Consumes one scripted file answer. An empty queue means cancel, and so does a queued nullopt;
// otherwise the queued name is returned.
std::optional<QString> nextAnswer(std::deque<std::optional<QString>> &answers)
{
    if (answers.empty())
        return std::nullopt;
    // Both values are read before pop_front, which invalidates the front element.
    const QString chosen = answers.front().value_or(QString());
    const bool cancelled = !answers.front().has_value();
    answers.pop_front();
    if (cancelled)
        return std::nullopt;
    return chosen;
}

} // namespace

std::optional<QString> ScriptedDialogs::openFile(QWidget *parent, const OpenFileRequest &req)
{
    // The dialog title is recorded as the text, alongside the whole request for later checks.
    asked.push_back({QStringLiteral("open"), req.title, req, parent});
    return nextAnswer(fileAnswers);
}

std::optional<QString> ScriptedDialogs::saveFile(QWidget *parent, const OpenFileRequest &req)
{
    asked.push_back({QStringLiteral("save"), req.title, req, parent});
    return nextAnswer(fileAnswers);
}

void ScriptedDialogs::showError(QWidget *parent, const QString &message)
{
    // Message boxes have no file request, so a default one is stored.
    asked.push_back({QStringLiteral("error"), message, {}, parent});
}

void ScriptedDialogs::showInformation(QWidget *parent, const QString &message)
{
    asked.push_back({QStringLiteral("information"), message, {}, parent});
}

bool ScriptedDialogs::confirm(QWidget *parent, const QString &message)
{
    asked.push_back({QStringLiteral("confirm"), message, {}, parent});
    // An empty queue answers OK.
    if (confirmAnswers.empty())
        return true;
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

// Only error and information boxes are returned; confirmations are recorded in asked but left out
// here.
QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const auto &a : asked)
        if (a.kind == QLatin1String("error") || a.kind == QLatin1String("information"))
            out << a.text;
    return out;
}

} // namespace plat
