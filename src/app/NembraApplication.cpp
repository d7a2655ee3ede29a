#include "NembraApplication.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QStyle>
#include <QTranslator>

#include "FormFont.h"
#include "SvgIcon.h"

namespace {

// The style the desktop chose, with one icon of the program's own: the menu
// bar's arrow to menus that do not fit, which the style would read through
// Qt's image plugins, loading every one of them before the first window.
class NembraStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return svgIcon(QStringLiteral(":/app/more.svg"));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

NembraApplication::NembraApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setStyle(new NembraStyle(style()->name()));
    setApplicationName(QStringLiteral("Nembra"));
    // The window belongs to its menu entry: docks and task bars show the
    // entry's name and icon (Wayland's app id, the desktop file's id).
    setDesktopFileName(QStringLiteral("de.nembra.Nembra"));
    // No display name: window captions stay exactly the program's own.
    setApplicationVersion(QStringLiteral(NEMBRA_VERSION_TEXT));
    Q_INIT_RESOURCE(app);
    setWindowIcon(svgIcon(QStringLiteral(":/app/nembra.svg")));
    // One font everywhere, message boxes and menus included.
    const QFont font = formFont(8);
    setFont(font);
    for (const char *kind : {"QMenu", "QMenuBar", "QMessageBox", "QFileDialog"})
        setFont(font, kind);

    // Buttons and texts of Qt's own dialogs (file dialog, message boxes) and
    // of the browser engine (its dialogs and messages) in German.
    for (const char *catalogue : {"qtbase", "qtwebengine"}) {
        auto *translator = new QTranslator(this);
        if (translator->load(QLocale(QLocale::German, QLocale::Germany), QString::fromLatin1(catalogue),
                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            installTranslator(translator);
        else
            delete translator;
    }
}

QString NembraApplication::appDir()
{
    return applicationDirPath() + u'/';
}
