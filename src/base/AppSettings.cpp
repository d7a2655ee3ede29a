#include "AppSettings.h"

#include "ProfileFile.h"

namespace AppSettings {

QString settingsPath(const QString &settingsDir)
{
    return settingsDir + QLatin1String(FileName);
}

bool uncertaintyRadiusRequired(const QString &settingsDir)
{
    const QString value = ProfileFile(settingsPath(settingsDir)).readString("Settings", "USR", "TRUE");
    if (value == QLatin1String("TRUE"))
        return true;
    return value != QLatin1String("FALSE");
}

std::optional<WindowGeometry> readWindowGeometry(const QString &settingsDir)
{
    const ProfileFile profile(settingsPath(settingsDir));
    int values[4];
    const char *keys[] = {"Links", "Oben", "Breite", "Hoehe"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = profile.readString("Fenster", keys[i], QString()).toInt(&ok);
        if (!ok || qAbs(values[i]) > 100000)
            return std::nullopt;
    }
    if (values[2] < 100 || values[3] < 100)
        return std::nullopt;
    return WindowGeometry{values[0], values[1], values[2], values[3]};
}

Outcome<> writeWindowGeometry(const QString &settingsDir, const WindowGeometry &g)
{
    const ProfileFile profile(settingsPath(settingsDir));
    return profile.writeStrings("Fenster",
                                {{"Links", QString::number(g.x)},
                                 {"Oben", QString::number(g.y)},
                                 {"Breite", QString::number(g.width)},
                                 {"Hoehe", QString::number(g.height)}});
}

QString positionFolder(const QString &settingsDir)
{
    return ProfileFile(settingsPath(settingsDir)).readString("Settings", "PositionFolder", QString());
}

Outcome<> writePositionFolder(const QString &settingsDir, const QString &folder)
{
    // One line of the file: a name with a line break is not kept.
    for (const QChar c : folder)
        if (c.category() == QChar::Other_Control)
            return Outcome<>::failure(QStringLiteral("Ungültiger Eintrag"));
    return ProfileFile(settingsPath(settingsDir)).writeStrings("Settings", {{"PositionFolder", folder}});
}

QString geoNamesUser(const QString &settingsDir)
{
    return ProfileFile(settingsPath(settingsDir)).readString("Map", "GeoNamesUser", QString());
}

} // namespace AppSettings
