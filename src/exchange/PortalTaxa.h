#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>
#include <QString>

#include "Outcome.h"

// The user's choices for taxon names a portal's list does not hold: per
// portal and taxon list, a name of the list or "nicht senden". Kept beside
// the settings as a text a person can read and mend, written whole.
namespace Indicia {

class PortalTaxa {
public:
    static constexpr auto FileName = "Nembra-Portalsippen.txt";

    struct Choice {
        int taxonId = 0;    // taxa_taxon_list_id; 0: the taxon is not sent
        QString portalName; // the list's name, for the reader of the file
        bool operator==(const Choice &) const = default;
    };

    // The choices of path; none when there is no file. A failure for a file
    // that is none of ours: it is never replaced then.
    static Outcome<PortalTaxa> read(const QString &path);
    static Outcome<PortalTaxa> parse(const QByteArray &bytes, const QString &path);
    QByteArray bytes() const;
    Outcome<> write(const QString &path) const;

    std::optional<Choice> find(const QString &url, int taxonList, const QString &name) const;
    void set(const QString &url, int taxonList, const QString &name, const Choice &choice);
    void remove(const QString &url, int taxonList, const QString &name);
    // The names chosen for one portal and list, by name.
    QMap<QString, Choice> of(const QString &url, int taxonList) const;

    bool operator==(const PortalTaxa &) const = default;

private:
    // By "<url> Liste <n>", then by the record's taxon name.
    QMap<QString, QMap<QString, Choice>> choices_;
};

} // namespace Indicia
