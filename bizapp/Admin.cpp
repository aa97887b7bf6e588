/*
 * Implements the admin command-line tool as one function, runAdmin, which takes the command from
 * its first argument, checks how many arguments follow, and hands off to a helper or to Home. The
 * helpers status, documents and sql each open the company database named in Home's settings and
 * print to out. login, logout, build and init change the settings or the company through Home. A
 * plat::Exception becomes exit code 1, a usage error exit code 2, and success 0.
 */
#include "bizapp/Admin.h"

#include "bizapp/Company.h"
#include "bizapp/Home.h"
#include "bizapp/ResultSet.h"
#include "bizapp/Schema.h"
#include "bizapp/ServerError.h"

namespace bizapp {

namespace {

const char kUsage[] =
    "Usage: kestrova-bizapp COMMAND\n"
    "The stand-in accounting server \"Kestrova.BizApp\" and its company.\n"
    "\n"
    "Commands:\n"
    "  status             the folder, company, logged-in user and build number\n"
    "  login USER         log USER in\n"
    "  logout             log the user out\n"
    "  build N            set the build number (IsActive is Boolean from 860, T/F text below)\n"
    "  init               replace the company by a fresh demo company (ADMIN logged in, build 860)\n"
    "  documents          list the posted documents with their lines and amounts\n"
    "  sql \"STATEMENT\"    run any SQL statement; a query prints its rows\n"
    "\n"
    "The folder is $KESTROVA_BIZAPP_HOME, else $XDG_DATA_HOME/kestrova-bizapp.\n";

// A value in the documents listing: numbers at their field's scale, dates
// as YYYY-MM-DD, Booleans as T/F, texts quoted when they hold a blank.
QString listed(const plat::Variant &v, const plat::FieldDef &f)
{
    // Null is checked before the kind switch, so a null value prints as NULL whatever the field's
    // kind.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (f.kind) {
    case plat::FieldKind::Bcd: {
        const plat::Bcd b = v.toBcd();
        QString s = b.toPlainString();
        // Pads the fraction up to the field's scale and never trims it. With scale 2, "12.5" has
        // its dot at index 2 and one fractional digit, so it becomes "12.50". "7" has no dot, so
        // it gets "7." with dot at 1 and then "7.00".
        if (f.scale > 0) {
            int dot = s.indexOf(QLatin1Char('.'));
            if (dot < 0) {
                s += QLatin1Char('.');
                dot = int(s.size()) - 1;
            }
            while (s.size() - dot - 1 < f.scale)
                s += QLatin1Char('0');
        }
        return s;
    }
    case plat::FieldKind::Date:
        return v.toDateTime().date().toString(Qt::ISODate);
    case plat::FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case plat::FieldKind::Integer:
    case plat::FieldKind::SmallInt:
        return QString::number(v.toInt64());
    // Other kinds print as text. Empty text, or text holding a blank or a quote, is wrapped in
    // quotes with inner quotes doubled. For example, a"b prints as "a""b" and empty text prints as
    // "".
    default: {
        const QString s = v.toString();
        if (s.isEmpty() || s.contains(QLatin1Char(' ')) || s.contains(QLatin1Char('"')))
            return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        return s;
    }
    }
}

// Gives header fields as name=value pairs when lines is false, and detail fields from the type's
// detail table when it is true. DocNo is skipped because documents prints it before these pairs.
QString fieldsText(Company &company, const QString &type, bool lines, const FieldValues &values)
{
    const std::vector<plat::FieldDef> defs = company.tableFields(lines ? detailTableOf(type) : type);
    QStringList parts;
    for (const auto &[name, value] : values) {
        if (name == QLatin1String("DocNo"))
            continue;
        // A name missing from the table's definitions keeps a FieldDef holding only that name, so
        // its format follows that default's kind. If a name appears twice in defs, the later
        // definition wins because the loop does not stop at the first match.
        plat::FieldDef def;
        def.name = name;
        for (const auto &d : defs) {
            if (d.name == name)
                def = d;
        }
        parts << name + QLatin1Char('=') + listed(value, def);
    }
    return parts.join(QLatin1Char(' '));
}

int status(QTextStream &out)
{
    const Settings s = Home::settings();
    Company company(s.database);
    QString name;
    {
        // Tries SY_PROFILE first, then PROFILE, and stops at the first table that returns a row. A
        // ServerError stores its message and moves on to the next table. So if both fail, or
        // PROFILE returns no rows after SY_PROFILE failed, Profile shows the last error text.
        for (const char *table : {"SY_PROFILE", "PROFILE"}) {
            try {
                const auto rs = runStatements(company.connection(), QStringLiteral("SELECT CompanyName FROM %1").arg(QLatin1String(table)));
                if (!rs.empty() && !rs.front().rows.empty()) {
                    name = displayText(rs.front().rows.front().front()) + QStringLiteral(" (%1)").arg(QLatin1String(table));
                    break;
                }
            } catch (const ServerError &e) {
                name = e.message();
            }
        }
    }
    out << "Folder:    " << Home::folder() << '\n'
        << "Settings:  " << Home::settingsFile() << '\n'
        << "Company:   " << s.database << '\n'
        << "Profile:   " << name << '\n'
        << "User:      " << (s.loggedIn() ? s.user + QStringLiteral(" (logged in)") : QStringLiteral("nobody logged in")) << '\n'
        << "Build:     " << s.buildNo << '\n'
        << "IsActive:  " << booleanFormName(booleanFormOf(company.connection())) << '\n';
    return 0;
}

// Prints each posted document as its type, its DocNo and its other header fields, then each line
// indented with its sequence number, then a count. The count's wording follows it: "1 document",
// otherwise "documents".
int documents(QTextStream &out)
{
    Company company(Home::settings().database);
    const std::vector<PostedDocument> docs = company.documents();
    for (const PostedDocument &d : docs) {
        // Stays null when the values have no DocNo, so an empty number is printed. If DocNo
        // appears twice, the last one is used.
        const plat::Variant *no = nullptr;
        for (const auto &[n, v] : d.values) {
            if (n == QLatin1String("DocNo"))
                no = &v;
        }
        out << d.type << ' ' << (no ? no->toString() : QString()) << ' ' << fieldsText(company, d.type, false, d.values) << '\n';
        for (const PostedLine &l : d.lines)
            out << "  " << l.seq << ' ' << fieldsText(company, d.type, true, l.values) << '\n';
    }
    out << docs.size() << (docs.size() == 1 ? " document" : " documents") << '\n';
    return 0;
}

int sql(const QString &statement, QTextStream &out)
{
    Company company(Home::settings().database);
    // One ResultSet per statement. A set without columns reports its change count. A query prints
    // a tab-separated header, one tab-separated row per result row, and a row count.
    for (const ResultSet &rs : runStatements(company.connection(), statement)) {
        if (!rs.hasColumns) {
            out << rs.changes << (rs.changes == 1 ? " row changed" : " rows changed") << '\n';
            continue;
        }
        QStringList head;
        for (const ResultColumn &c : rs.columns)
            head << c.name;
        out << head.join(QLatin1Char('\t')) << '\n';
        for (const auto &row : rs.rows) {
            QStringList cells;
            for (const RawValue &v : row)
                cells << displayText(v);
            out << cells.join(QLatin1Char('\t')) << '\n';
        }
        out << '(' << rs.rows.size() << (rs.rows.size() == 1 ? " row)" : " rows)") << '\n';
    }
    return 0;
}

// Returns 2 so callers can return its result directly as the exit code.
int usageError(QTextStream &err, const QString &message)
{
    err << "kestrova-bizapp: " << message << '\n' << "Try 'kestrova-bizapp help'.\n";
    return 2;
}

} // namespace

int runAdmin(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty())
        return usageError(err, QStringLiteral("no command given"));
    const QString cmd = args.front();
    const QStringList rest = args.mid(1);
    // Prints the usage error itself but returns only a bool, so each caller must still return 2
    // when it fails.
    auto expect = [&](qsizetype n, const char *what) -> bool {
        if (rest.size() == n)
            return true;
        usageError(err, QStringLiteral("%1 takes %2").arg(cmd, QLatin1String(what)));
        return false;
    };
    try {
        if (cmd == QLatin1String("help") || cmd == QLatin1String("--help") || cmd == QLatin1String("-h")) {
            out << kUsage;
            return 0;
        }
        if (cmd == QLatin1String("status"))
            return expect(0, "no arguments") ? status(out) : 2;
        if (cmd == QLatin1String("login")) {
            if (!expect(1, "one user name"))
                return 2;
            // A name that is blank after trimming is rejected. The check and the printout use the
            // trimmed name, but Home::login receives the argument as given.
            if (rest.front().trimmed().isEmpty())
                return usageError(err, QStringLiteral("login needs a user name that is not empty"));
            Home::login(rest.front());
            out << "Logged in: " << rest.front().trimmed() << '\n';
            return 0;
        }
        if (cmd == QLatin1String("logout")) {
            if (!expect(0, "no arguments"))
                return 2;
            Home::logout();
            out << "Logged out\n";
            return 0;
        }
        if (cmd == QLatin1String("build")) {
            if (!expect(1, "one build number"))
                return 2;
            bool ok = false;
            // toInt fails on text that is not a whole number, such as "8.6" or "abc", and n < 1
            // also rejects 0 and negative numbers. The reply shows the IsActive form that this
            // build number selects.
            const int n = rest.front().toInt(&ok);
            if (!ok || n < 1)
                return usageError(err, QStringLiteral("build number \"%1\" is not a whole number of 1 or more").arg(rest.front()));
            Home::setBuildNo(n);
            out << "Build " << n << ", IsActive " << booleanFormName(booleanFormForBuild(n)) << '\n';
            return 0;
        }
        if (cmd == QLatin1String("init")) {
            if (!expect(0, "no arguments"))
                return 2;
            Home::initDemoCompany();
            out << "Demo company created in " << Home::settings().database << "; " << Home::DemoUser
                << " logged in, build " << Home::DemoBuildNo << '\n';
            return 0;
        }
        if (cmd == QLatin1String("documents"))
            return expect(0, "no arguments") ? documents(out) : 2;
        if (cmd == QLatin1String("sql")) {
            if (!expect(1, "one statement (quote it)"))
                return 2;
            if (rest.front().trimmed().isEmpty())
                return usageError(err, QStringLiteral("sql needs a statement"));
            return sql(rest.front(), out);
        }
        return usageError(err, QStringLiteral("unknown command \"%1\"").arg(cmd));
    } catch (const plat::Exception &e) {
        err << "kestrova-bizapp: " << e.message() << '\n';
        return 1;
    }
}

} // namespace bizapp
