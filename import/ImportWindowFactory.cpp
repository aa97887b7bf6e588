/*
 * Builds the main window's import menus and the factory that opens their windows. Each layout from
 * imp::Layouts() gets one menu, and each document type from imp::DocumentTypes() adds an entry
 * with that layout's texts, converted from Latin-1. The factory receives the layout back as an int
 * and passes it to makeWindow.
 */
#include "import/ImportWindowFactory.h"

#include "import/DocumentTypes.h"
#include "import/ImportLayout.h"
#include "import/fmSLIV1Unit.h"
#include "import/fmSLIVUnit.h"
#include "shell/fmMainUnit.h"

namespace {

// The two layouts that have their own subclass get that subclass, and any other layout gets a
// plain TImportWindow built for it.
QWidget *makeWindow(imp::Layout layout, TfmMain *owner)
{
    if (layout == TfmSLIV1::Layout)
        return new TfmSLIV1(owner);
    if (layout == TfmSLIV::Layout)
        return new TfmSLIV(owner);
    return new TImportWindow(owner, layout);
}

} // namespace

void RegisterImportWindows(TfmMain &main)
{
    QList<ImportMenu> menus;
    for (const imp::LayoutDefinition &definition : imp::Layouts()) {
        ImportMenu menu;
        menu.name = QString::fromLatin1(definition.menuName);
        menu.caption = QString::fromLatin1(definition.menuCaption);
        // The layout goes through an int here and is cast back in the factory lambda, so it must
        // survive that round trip unchanged.
        menu.layout = static_cast<int>(definition.layout);
        for (const imp::DocumentType &type : imp::DocumentTypes()) {
            const imp::MenuEntry &e = type.entry(definition.layout);
            menu.entries.push_back({QString::fromLatin1(e.name), QString::fromLatin1(e.caption),
                                    QString::fromLatin1(e.hint), QString::fromLatin1(e.windowCaption),
                                    QString::fromLatin1(type.code), QString::fromLatin1(type.customerTable)});
        }
        menus.push_back(menu);
    }
    main.setImportMenus(menus);
    main.setImportWindowFactory([](int layout, TfmMain *owner) -> QWidget * {
        return makeWindow(static_cast<imp::Layout>(layout), owner);
    });
}
