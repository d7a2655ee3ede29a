#pragma once

#include <optional>

#include <QDate>
#include <QString>

// One end of a record's date as the program writes it: "dd.mm.yyyy",
// "mm.yyyy" or "yyyy".
struct DatePoint {
    int year = 0;
    int month = 0; // 0: the whole year
    int day = 0;   // 0: the whole month
    // 3 for a day, 2 for a month, 1 for a year.
    int precision() const { return day ? 3 : month ? 2 : 1; }
    // The first and the last day it covers; invalid where the calendar has
    // none (the year 0).
    QDate firstDay() const;
    QDate lastDay() const;
    // "2010-05-01", "2010-05", "2010".
    QString iso() const;

    bool operator==(const DatePoint &) const = default;
};

// A record's date field, read once for every use: a day, a month or a year,
// or a period of two such ("01.04.2024-03.04.2024") with either end open
// ("2009-", "-2018"). Every reader of the field takes this value.
struct RecordDate {
    std::optional<DatePoint> start; // none: the period's open start
    std::optional<DatePoint> end;   // none: its open end; a single date's own
    bool period = false;

    // Nothing for a text that is no date of the program's form.
    static std::optional<RecordDate> read(const QString &text);

    bool open() const { return period && (!start || !end); }
    // ISO 8601: "2010-05-01", "2024-04-01/2024-04-03", an open end as ".."
    // ("2009/..").
    QString iso() const;
};
