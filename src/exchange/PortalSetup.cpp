#include "PortalSetup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "PortalSend.h"
#include "WarehouseClient.h"

namespace Indicia {

Outcome<QList<Named>> readNamed(const QByteArray &body, const QString &field)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isArray())
        return Outcome<QList<Named>>::failure(QStringLiteral("Die Antwort des Portals ist nicht die erwartete."));
    QList<Named> rows;
    for (const QJsonValue &item : document.array()) {
        const QJsonObject v = item.toObject().value(QStringLiteral("values")).toObject();
        bool number = false;
        const int id = v.value(QStringLiteral("id")).toString().toInt(&number);
        const QString text = v.value(field).toString().simplified();
        if (!number || id <= 0 || text.isEmpty())
            continue;
        rows.append({id, text.left(200), v.value(QStringLiteral("data_type")).toString(),
                     v.value(QStringLiteral("system_function")).toString()});
    }
    return rows;
}

namespace {

Outcome<QList<Named>> listOf(WarehouseClient &client, const QString &resource, const QString &field)
{
    const HttpAnswer answer = client.get(resource);
    if (!answer.answered())
        return Outcome<QList<Named>>::failure(client.failureText(answer));
    if (answer.status != 200)
        return Outcome<QList<Named>>::failure(readSampleAnswer(answer.status, {}, answer.body, 0).message);
    return readNamed(answer.body, field);
}

} // namespace

Outcome<QList<Named>> fetchSurveys(WarehouseClient &client)
{
    return listOf(client, QStringLiteral("surveys"), QStringLiteral("title"));
}

Outcome<Survey> fetchSurvey(WarehouseClient &client, int surveyId)
{
    Survey survey;
    const auto samples = listOf(client, QStringLiteral("sample_attributes?restrict_to_survey_id=%1").arg(surveyId),
                                "caption");
    if (!samples)
        return Outcome<Survey>::failure(samples.reason());
    const auto occurrences = listOf(
        client, QStringLiteral("occurrence-attributes?restrict_to_survey_id=%1").arg(surveyId), "caption");
    if (!occurrences)
        return Outcome<Survey>::failure(occurrences.reason());
    survey.sampleAttributes = *samples;
    survey.occurrenceAttributes = *occurrences;
    const auto lists = listOf(client, QStringLiteral("termlists?external_key=indicia%3Asample_methods"), "title");
    if (!lists)
        return Outcome<Survey>::failure(lists.reason());
    for (const Named &list : *lists) {
        const auto terms = listOf(client, QStringLiteral("termlists/%1/terms").arg(list.id), "term");
        if (!terms)
            return Outcome<Survey>::failure(terms.reason());
        survey.methods += *terms;
    }
    return survey;
}

int proposedAltitude(const QList<Named> &sampleAttributes)
{
    for (const Named &a : sampleAttributes)
        if (a.dataType == u"I"
            && (a.text.contains(QStringLiteral("altitude"), Qt::CaseInsensitive)
                || a.text.contains(QStringLiteral("höhe"), Qt::CaseInsensitive)
                || a.text.contains(QStringLiteral("elevation"), Qt::CaseInsensitive)))
            return a.id;
    return 0;
}

int proposedCount(const QList<Named> &occurrenceAttributes)
{
    for (const Named &a : occurrenceAttributes)
        if (a.systemFunction == u"sex_stage_count")
            return a.id;
    return 0;
}

} // namespace Indicia
