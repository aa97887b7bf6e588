#pragma once
// The stand-in's own folder and settings: $KESTROVA_BIZAPP_HOME when set,
// else $XDG_DATA_HOME/kestrova-bizapp (~/.local/share/kestrova-bizapp). The
// folder holds bizapp.ini and, by default, the company database company.db.
//
// bizapp.ini:
//   [Company] Database=company.db   (relative to the folder, or absolute)
//   [Login]   User=ADMIN            (empty or missing: nobody logged in)
//   [Server]  BuildNo=860
//
// The first use (no bizapp.ini yet) creates the folder, the demo company
// (unless company.db is there already) and the settings with ADMIN logged in
// at build 860. The settings are read anew on every call: a login, logout or
// build change made by the admin tool shows at the server's next call.
#include <QString>

namespace bizapp {

struct Settings {
    QString database;            // absolute path of the company database
    QString user;                // empty: nobody logged in
    int buildNo = 860;
    bool loggedIn() const { return !user.isEmpty(); }
};

class Home {
public:
    static constexpr const char *DemoUser = "ADMIN";
    static constexpr int DemoBuildNo = 860;

    static QString folder();
    static QString settingsFile();
    // The settings, after creating everything on first use.
    static Settings settings();

    static void login(const QString &user);         // ServerError for an empty name
    static void logout();
    // Sets the build number and converts the company's IsActive columns to
    // the form of that build (Boolean from 860, 'T'/'F' text below).
    static void setBuildNo(int buildNo);            // ServerError unless 1 or more
    // Replaces the company's content with a fresh demo company in the form of
    // the build number, with ADMIN logged in. An older company keeps its
    // profile in PROFILE instead of SY_PROFILE.
    static void initDemoCompany(int buildNo = DemoBuildNo, bool oldProfileTable = false);
};

} // namespace bizapp
