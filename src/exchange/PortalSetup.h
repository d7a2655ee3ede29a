#pragma once

#include <QList>
#include <QString>

#include "Outcome.h"

class WarehouseClient;

// What a warehouse lists for setting up the sending by name: its surveys by
// title, a survey's sample and occurrence attributes by caption, and the
// sample methods by term. The taxon lists are listed nowhere: their number
// stays what the portal's operator gives.
namespace Indicia {

struct Named {
    int id = 0;
    QString text;           // title, caption or term
    QString dataType;       // attributes: "I" whole number, "T" text, "L" lookup, …
    QString systemFunction; // attributes: "sex_stage_count", …

    bool operator==(const Named &) const = default;
};
// A list answer's rows: their id and `field` ("title", "caption", "term").
Outcome<QList<Named>> readNamed(const QByteArray &body, const QString &field);

struct Survey {
    QList<Named> sampleAttributes;
    QList<Named> occurrenceAttributes;
    QList<Named> methods;
};

// GET surveys: the user's website's surveys; a failure names the reason (a
// refused sign-in in the warehouse's words).
Outcome<QList<Named>> fetchSurveys(WarehouseClient &client);
Outcome<Survey> fetchSurvey(WarehouseClient &client, int surveyId);

// The attributes a user most likely means: a whole-number sample attribute
// whose caption speaks of altitude, the occurrence attribute counting
// individuals; 0 when there is none.
int proposedAltitude(const QList<Named> &sampleAttributes);
int proposedCount(const QList<Named> &occurrenceAttributes);

} // namespace Indicia
