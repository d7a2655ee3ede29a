#pragma once

// A loopback warehouse that answers as the recorded one did (the exchanges
// of tests/data/indicia): its taxa, its sample methods, samples posted and
// put with their keys and ETags, 409 for a key it has, 412 for a stale
// ETag, 401 for a wrong password. Every request is checked against the
// shapes the real warehouse took; one that differs is kept in `faults` and
// answered 400, so a test fails on it.
#include <algorithm>
#include <functional>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

class FakeWarehouse : public QObject {
public:
    QString secret = QStringLiteral("geheim");
    // What was asked, "POST samples", "GET taxa/search?…".
    QStringList requests;
    QStringList faults;
    // The samples it holds: id → external key, and their bodies as posted.
    QHash<int, QString> samples;
    QHash<int, QJsonObject> bodies;
    int created = 0; // samples posted
    // Runs after an answer to a POST or PUT of a sample was written.
    std::function<void(int status)> afterSample;
    // The next POST of a sample gets the warehouse's HTML page with 200, or
    // the recorded answer of the named exchange.
    bool htmlOnce = false;
    QString answerOnce;
    // More accepted names beyond the recorded list (ids from 101), and the
    // time the warehouse spent answering, for a benchmark.
    QStringList moreTaxa;
    qint64 serverNs = 0;

    explicit FakeWarehouse(QObject *parent = nullptr)
        : QObject(parent)
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
        for (const char *name :
             {"01-post-sample-mtbqqq.json", "03-post-sample-mtbqyx.json", "05-post-sample-epsg4326.json",
              "06-post-sample-gk-zone3-31467.json", "07-post-sample-gk-zone2-31466.json",
              "11-post-sample-date-range-fields.json", "58-post-sample-with-sample-method.json",
              "29-put-sample-add-occurrence.json", "90-post-sample-year-from-end-null.json",
              "91-post-sample-year-to-start-null.json", "100-put-sample-comment-empty-string.json",
              "107-put-sample-location-name-altitude-empty-string.json", "112-put-sample-update-occurrence-by-id.json",
              "114-put-sample-occurrence-deleted-t.json", "119-put-sample-occurrence-retaxon.json"}) {
            const QJsonObject body = recorded(name).value("request_body").toObject();
            for (const QString &key : body.value("values").toObject().keys())
                sampleKeys_.insert(key);
            for (const QJsonValue &o : body.value("occurrences").toArray())
                for (const QString &key : o.toObject().value("values").toObject().keys())
                    occurrenceKeys_.insert(key);
        }
        // Date types beyond the recorded ones, which the same fields carry.
        sampleKeys_.insert("date_type");
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }
    void stop() { server_.close(); }

    static QJsonObject recorded(const QString &name)
    {
        QFile file(QStringLiteral(NEMBRA_INDICIA_DIR "/") + name);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no recorded exchange %s", qPrintable(name));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    static QByteArray json(const QJsonValue &value)
    {
        return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                               : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    static Answer error(int status, const QString &statusText, const QJsonValue &message)
    {
        return {status,
                "application/json",
                json(QJsonObject{{"code", status}, {"status", statusText}, {"message", message}}),
                {}};
    }
    Answer fault(const QString &what)
    {
        faults.append(what);
        return error(400, "Bad Request", what);
    }

    void serve(QTcpSocket *socket)
    {
        QElapsedTimer clock;
        clock.start();
        struct Count {
            QElapsedTimer &clock;
            qint64 &total;
            ~Count() { total += clock.nsecsElapsed(); }
        } count{clock, serverNs};
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            QHash<QByteArray, QByteArray> headers;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
            }
            const qsizetype length = headers.value("content-length", "0").toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
            const QByteArray body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            const Answer answer = respond(requestLine.value(0), requestLine.value(1), headers, body);
            QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: "
                + answer.contentType + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            for (const auto &[name, value] : answer.headers)
                head += name + ": " + value + "\r\n";
            socket->write(head + "\r\n" + answer.body);
            socket->flush();
            if (sampleRequest_ && afterSample)
                afterSample(answer.status);
        }
    }

    Answer respond(const QByteArray &verb, const QByteArray &target, const QHash<QByteArray, QByteArray> &headers,
                   const QByteArray &body)
    {
        sampleRequest_ = false;
        const QByteArray base = "/index.php/services/rest/";
        if (!target.startsWith(base))
            return fault("not below the REST base: " + target);
        const QString resource = QString::fromUtf8(target.mid(base.size()));
        requests.append(QString::fromLatin1(verb) + u' ' + resource);
        if (headers.value("authorization") != "USER_ID:1:WEBSITE_ID:1:SECRET:" + secret.toUtf8())
            return {
                401, "application/json", json(recorded("22-post-sample-wrong-secret.json").value("response_body")), {}};
        if (verb == "GET")
            return get(resource);
        if (headers.value("content-type") != "application/json")
            return fault("Content-Type " + headers.value("content-type"));
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject())
            return fault("body is no JSON object");
        sampleRequest_ = true;
        if (verb == "POST" && resource == u"samples")
            return post(document.object());
        if (verb == "PUT" && resource.startsWith(u"samples/"))
            return put(resource.mid(8).toInt(), document.object(), headers.value("if-match"));
        return fault("unexpected request " + verb + ' ' + resource);
    }

public:
    // What a verifier or an editor does in the portal: none of it changes
    // the sample's ETag, as on the real warehouse.
    void verify(int occurrence, const QString &status, const QString &substatus, const QString &comment)
    {
        for (Stored &sample : stored_)
            for (StoredOccurrence &o : sample.occurrences)
                if (o.id == occurrence) {
                    o.values.insert("record_status", status);
                    o.values.insert("record_substatus", substatus.isEmpty() ? QJsonValue() : QJsonValue(substatus));
                    if (!comment.isEmpty())
                        o.comments.append(comment);
                }
    }
    // A deletion in the portal.
    void deleteSample(int id) { stored_[id].deleted = true; }
    // A change in the portal: a new ETag.
    void changeInPortal(int id, const QString &field, const QString &value)
    {
        stored_[id].values.insert(field, value);
        etags_[id] = ++etag_;
    }
    // The live occurrences of a sample, as GET gives them.
    QJsonArray occurrencesOf(int id) const
    {
        QJsonArray rows;
        for (const StoredOccurrence &o : stored_.value(id).occurrences)
            if (!o.deleted)
                rows.append(QJsonObject{{"values", o.values}});
        return rows;
    }
    QJsonObject valuesOf(int id) const { return stored_.value(id).values; }

private:
    struct StoredOccurrence {
        int id = 0;
        bool deleted = false;
        QJsonObject values; // as GET gives them: every value a string or null
        QStringList comments;
    };
    struct Stored {
        QJsonObject values;
        QList<StoredOccurrence> occurrences;
        bool deleted = false;
    };

    static QJsonValue text(const QJsonValue &value)
    {
        if (value.isDouble())
            return QString::number(qint64(value.toDouble()));
        return value.isString() && value.toString().isEmpty() ? QJsonValue() : value;
    }
    static QString stamp(const QJsonValue &day)
    {
        return day.isString() ? day.toString() + "T00:00:00+00:00" : QString();
    }
    // A plain field: "" and null clear it; an attribute: only "" does.
    static void merge(QJsonObject &into, const QString &key, const QJsonValue &value)
    {
        if (key.contains(u':') && value.isNull())
            return;
        into.insert(key, text(value));
    }
    void store(QJsonObject &into, const QJsonObject &values)
    {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (it.key() == u"date") {
                into.insert("date_start", stamp(it.value()));
                into.insert("date_end", stamp(it.value()));
                into.insert("date_type", "D");
            } else if (it.key() == u"date_start" || it.key() == u"date_end") {
                into.insert(it.key(), it.value().isNull() ? QJsonValue() : QJsonValue(stamp(it.value())));
            } else {
                merge(into, it.key(), it.value());
            }
        }
    }
    StoredOccurrence newOccurrence(int sample, const QJsonObject &values)
    {
        StoredOccurrence o;
        o.id = ++occurrenceId_;
        o.values = QJsonObject{{"id", QString::number(o.id)},
                               {"sample_id", QString::number(sample)},
                               {"comment", QJsonValue()},
                               {"record_status", "C"},
                               {"record_substatus", QJsonValue()}};
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            merge(o.values, it.key(), it.value());
        o.values.insert("taxon", taxonName(values.value("taxa_taxon_list_id").toInt()));
        return o;
    }
    QString taxonName(int id) const
    {
        for (const Taxon &t : seed())
            if (t.id == id)
                return t.taxon;
        return moreTaxa.value(id - 101);
    }
    bool knownTaxon(int taxon) const
    {
        return (taxon >= 1 && taxon <= 13) || (taxon > 100 && taxon <= 100 + moreTaxa.size());
    }

    QString shapeFault(const QJsonObject &body, bool update)
    {
        const QJsonObject values = body.value("values").toObject();
        for (const QString &key : values.keys())
            if (!sampleKeys_.contains(key))
                return "sample value " + key;
        for (const QString &key : values.keys())
            if (values.value(key).isNull() && !(key == u"date_start" || key == u"date_end"))
                return "sample value " + key + " is null";
        if (values.contains("date_type") && !(values.contains("date_start") && values.contains("date_end")))
            return "a date type without both ends";
        if (!update) {
            for (const char *key : {"survey_id", "external_key", "entered_sref", "entered_sref_system"})
                if (!values.contains(key))
                    return QStringLiteral("sample without ") + key;
            if (!values.value("survey_id").isDouble())
                return "survey_id is no number";
        }
        static const QSet<QString> systems = {"mtbqqq", "mtbqyx", "4326", "31466", "31467", "31468", "31469"};
        if (values.contains("entered_sref_system") && !systems.contains(values.value("entered_sref_system").toString()))
            return "system " + values.value("entered_sref_system").toString();
        if (values.contains("smpAttr:21") && !values.value("smpAttr:21").isDouble()
            && !(update && values.value("smpAttr:21") == QJsonValue(QString())))
            return "smpAttr:21 is no number";
        QSet<QString> keys;
        for (const QJsonValue &o : body.value("occurrences").toArray()) {
            const QJsonObject v = o.toObject().value("values").toObject();
            for (const QString &key : v.keys())
                if (!occurrenceKeys_.contains(key))
                    return "occurrence value " + key;
            if (v.contains("id")) {
                if (!update || !v.value("id").isDouble())
                    return "occurrence id";
                if (v.contains("deleted") && (v.size() != 2 || v.value("deleted") != QJsonValue("t")))
                    return "occurrence deleted with more";
                if (v.contains("external_key"))
                    return "occurrence id with a key";
            } else {
                if (v.contains("deleted") || !v.value("taxa_taxon_list_id").isDouble())
                    return "new occurrence without taxa_taxon_list_id";
                const QString key = v.value("external_key").toString();
                if (key.isEmpty() || keys.contains(key))
                    return "occurrence key missing or twice";
                keys.insert(key);
            }
            if (v.contains("taxa_taxon_list_id") && !v.value("taxa_taxon_list_id").isDouble())
                return "taxa_taxon_list_id is no number";
            if (v.contains("occAttr:3") && !v.value("occAttr:3").isString())
                return "occAttr:3 is no text";
        }
        return QString();
    }

    Answer saved(int status, int id, const QList<int> &occurrenceIds)
    {
        QJsonArray occurrences;
        for (const int o : occurrenceIds)
            occurrences.append(QJsonObject{{"values", QJsonObject{{"id", o}}}});
        etags_[id] = ++etag_;
        QJsonObject answer{
            {"values", QJsonObject{{"id", status == 201 ? QJsonValue(QString::number(id)) : QJsonValue(id)}}},
            {"href", url() + "index.php/services/rest/samples/" + QString::number(id)}};
        if (!occurrenceIds.isEmpty())
            answer.insert("occurrences", occurrences);
        QList<QPair<QByteArray, QByteArray>> headers = {{"ETag", QByteArray::number(etag_)}};
        if (status == 201)
            headers.append({"Location", (url() + "index.php/services/rest/samples/" + QString::number(id)).toUtf8()});
        return {status, "text/html; charset=UTF-8", json(answer), headers};
    }

    Answer post(const QJsonObject &body)
    {
        if (htmlOnce) {
            htmlOnce = false;
            return {200,
                    "text/html; charset=UTF-8",
                    recorded("20-post-sample-invalid-json.json").value("response_body").toString().toUtf8(),
                    {}};
        }
        if (const QString wrong = shapeFault(body, false); !wrong.isEmpty())
            return fault(wrong);
        if (!answerOnce.isEmpty()) {
            const QJsonObject answer = recorded(answerOnce);
            answerOnce.clear();
            return {answer.value("status").toInt(), "application/json", json(answer.value("response_body")), {}};
        }
        // The key is unique among all samples, deleted ones too.
        const QString key = body.value("values").toObject().value("external_key").toString();
        for (auto it = samples.constBegin(); it != samples.constEnd(); ++it)
            if (it.value() == key) {
                QJsonObject duplicate =
                    recorded("02-post-sample-duplicate-external-key.json").value("response_body").toObject();
                duplicate.insert("duplicate_of", QJsonObject{{"id", QString::number(it.key())}, {"href", ""}});
                return {409, "application/json", json(duplicate), {}};
            }
        for (const QJsonValue &o : body.value("occurrences").toArray())
            if (!knownTaxon(o.toObject().value("values").toObject().value("taxa_taxon_list_id").toInt()))
                return {400,
                        "application/json",
                        json(recorded("15-post-sample-unknown-taxon.json").value("response_body")),
                        {}};
        const int id = 25 + int(samples.size());
        samples.insert(id, key);
        bodies.insert(id, body);
        ++created;
        Stored &sample = stored_[id];
        sample.values = QJsonObject{{"id", QString::number(id)},        {"comment", QJsonValue()},
                                    {"location_name", QJsonValue()},    {"recorder_names", QJsonValue()},
                                    {"sample_method_id", QJsonValue()}, {"record_status", "C"}};
        store(sample.values, body.value("values").toObject());
        QList<int> ids;
        for (const QJsonValue &o : body.value("occurrences").toArray()) {
            sample.occurrences.append(newOccurrence(id, o.toObject().value("values").toObject()));
            ids.append(sample.occurrences.constLast().id);
        }
        return saved(201, id, ids);
    }

    Answer put(int id, const QJsonObject &body, const QByteArray &ifMatch)
    {
        if (!samples.contains(id))
            return error(404, "Not Found", "Resource not found");
        if (const QString wrong = shapeFault(body, true); !wrong.isEmpty())
            return fault(wrong);
        // A deleted sample changed its version: 412 with the old one, 404 without.
        if (stored_[id].deleted && ifMatch.isEmpty())
            return {404,
                    "application/json",
                    json(recorded("126-put-deleted-sample-without-if-match.json").value("response_body")),
                    {}};
        if (stored_[id].deleted || (!ifMatch.isEmpty() && ifMatch != QByteArray::number(etags_.value(id))))
            return {
                412, "application/json", json(recorded("30-put-sample-stale-etag.json").value("response_body")), {}};
        lastPut = body;
        Stored &sample = stored_[id];
        QJsonObject values = bodies[id].value("values").toObject();
        const QJsonObject changed = body.value("values").toObject();
        for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
            values.insert(it.key(), it.value());
        bodies[id].insert("values", values);
        store(sample.values, changed);
        QList<int> ids;
        for (const QJsonValue &o : body.value("occurrences").toArray()) {
            const QJsonObject v = o.toObject().value("values").toObject();
            if (!v.contains("id")) {
                if (!knownTaxon(v.value("taxa_taxon_list_id").toInt()))
                    return fault("unknown taxon");
                sample.occurrences.append(newOccurrence(id, v));
                ids.append(sample.occurrences.constLast().id);
                continue;
            }
            const int occurrence = v.value("id").toInt();
            auto it = std::find_if(sample.occurrences.begin(), sample.occurrences.end(),
                                   [&](const StoredOccurrence &s) { return s.id == occurrence && !s.deleted; });
            if (it == sample.occurrences.end())
                return fault("no occurrence " + QString::number(occurrence));
            if (v.contains("deleted"))
                it->deleted = true;
            for (auto f = v.constBegin(); f != v.constEnd(); ++f)
                if (f.key() != u"id" && f.key() != u"deleted")
                    merge(it->values, f.key(), f.value());
            if (v.contains("taxa_taxon_list_id"))
                it->values.insert("taxon", taxonName(v.value("taxa_taxon_list_id").toInt()));
            // A sample's PUT that carries a reviewed occurrence resets it.
            it->values.insert("record_status", "C");
            it->values.insert("record_substatus", QJsonValue());
            ++occurrencesPut;
            ids.append(occurrence);
        }
        return saved(200, id, ids);
    }

public:
    // Occurrences carried in a sample's PUT (each resets its verification),
    // and the last PUT's body.
    int occurrencesPut = 0;
    QJsonObject lastPut;

private:
    static bool wordsMatch(const QStringList &query, const QStringList &name)
    {
        if (query.size() > name.size())
            return false;
        for (qsizetype i = 0; i < query.size(); ++i)
            if (!name[i].startsWith(query[i], Qt::CaseInsensitive))
                return false;
        return true;
    }

    Answer get(const QString &resource)
    {
        if (resource.startsWith(u"taxa/search?")) {
            const QUrlQuery query(resource.mid(12));
            if (resource.contains(u"%20") || query.queryItemValue("taxon_list_id") != u"1")
                return fault("taxon search " + resource);
            const QString authors = query.queryItemValue("searchAuthors");
            if (!authors.isEmpty() && authors != u"true")
                return fault("taxon search " + resource);
            const QString wanted = query.queryItemValue("searchQuery", QUrl::FullyDecoded).replace(u'+', u' ');
            const QStringList words = wanted.split(u' ', Qt::SkipEmptyParts);
            QJsonArray rows;
            QList<Taxon> taxa = seed();
            for (qsizetype i = 0; i < moreTaxa.size(); ++i)
                taxa.append({int(101 + i), moreTaxa[i], QString(), true, int(101 + i)});
            for (const auto &[id, taxon, authority, preferred, preferredId] : taxa) {
                const QString name = authors.isEmpty() ? taxon : (taxon + u' ' + authority).trimmed();
                if (!wordsMatch(words, name.split(u' ', Qt::SkipEmptyParts)))
                    continue;
                rows.append(QJsonObject{{"taxa_taxon_list_id", QString::number(id)},
                                        {"searchterm", (taxon + u' ' + authority).trimmed()},
                                        {"taxon", taxon},
                                        {"authority", authority},
                                        {"preferred", preferred ? "t" : "f"},
                                        {"preferred_taxa_taxon_list_id", QString::number(preferredId)},
                                        {"preferred_taxon", taxonName(preferredId)}});
            }
            return {200,
                    "application/json",
                    json(QJsonObject{{"data", rows}, {"count", QString::number(rows.size())}}),
                    {}};
        }
        // What the set-up lists: surveys, a survey's attributes.
        for (const auto &[asked, file] :
             {std::pair{"surveys", "52-get-surveys.json"},
              std::pair{"sample_attributes?restrict_to_survey_id=1", "54-get-sample-attributes-for-survey.json"},
              std::pair{"occurrence-attributes?restrict_to_survey_id=1",
                        "55-get-occurrence-attributes-for-survey.json"}})
            if (resource == QLatin1String(asked))
                return {200, "application/json", json(recorded(file).value("response_body")), {}};
        if (resource == u"termlists?external_key=indicia%3Asample_methods")
            return {200,
                    "application/json",
                    json(recorded("56-get-termlists-sample-methods.json").value("response_body")),
                    {}};
        if (resource == u"termlists/4/terms")
            return {200,
                    "application/json",
                    json(recorded("57-get-termlist-terms-sample-methods.json").value("response_body")),
                    {}};
        if (resource.startsWith(u"samples/")) {
            const int id = resource.mid(8).toInt();
            if (!samples.contains(id) || stored_.value(id).deleted)
                return {
                    404, "application/json", json(recorded("127-get-deleted-sample.json").value("response_body")), {}};
            // As the real one: a "date" for display beside the fields.
            QJsonObject values = stored_.value(id).values;
            values.insert("date", values.value("date_start").toString().left(10));
            return {200,
                    "application/json",
                    json(QJsonObject{{"values", values}}),
                    {{"ETag", QByteArray::number(etags_.value(id))}}};
        }
        if (resource.startsWith(u"occurrences?sample_id="))
            return {200, "application/json", json(occurrencesOf(resource.mid(22).toInt())), {}};
        if (resource.startsWith(u"occurrence-comments?occurrence_id=")) {
            const int occurrence = resource.mid(34).toInt();
            QJsonArray rows;
            for (const Stored &sample : std::as_const(stored_))
                for (const StoredOccurrence &o : sample.occurrences)
                    if (o.id == occurrence)
                        for (const QString &comment : o.comments)
                            rows.append(QJsonObject{{"values",
                                                     QJsonObject{{"comment", comment},
                                                                 {"person_name", "core admin"},
                                                                 {"auto_generated", "f"}}}});
            return {200, "application/json", json(rows), {}};
        }
        return {404, "application/json", json(recorded("68-unknown-resource.json").value("response_body")), {}};
    }

    struct Taxon {
        int id;
        QString taxon;
        QString authority;
        bool preferred;
        int preferredId;
    };
    // The recorded list, Carex acuta and Carex flava of the later recordings included.
    static QList<Taxon> seed()
    {
        return {{1, "Bufo bufo", "", true, 1},
                {2, "Rana temporaria", "", true, 2},
                {3, "Achillea millefolium", "L.", true, 3},
                {4, "Gewöhnliche Schafgarbe", "", false, 3},
                {5, "Quercus robur", "L.", true, 5},
                {6, "Quercus pedunculata", "Ehrh. ex Hoffm.", false, 5},
                {7, "Stiel-Eiche", "", false, 5},
                {8, "Carex flacca", "Schreb.", true, 8},
                {9, "Blaugrüne Segge", "", false, 8},
                {10, "Abies alba", "Mill.", true, 10},
                {11, "Weiß-Tanne", "", false, 10},
                {12, "Carex acuta", "L.", true, 12},
                {13, "Carex flava", "L.", true, 13}};
    }

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QSet<QString> sampleKeys_, occurrenceKeys_;
    QHash<int, int> etags_;
    QHash<int, Stored> stored_;
    int etag_ = 1954;
    int occurrenceId_ = 26;
    bool sampleRequest_ = false;
};
