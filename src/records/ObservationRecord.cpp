/*
 * Builds SystemChoice values for the two references: a chosen code keeps typed empty, while a
 * typed text stays whole and its code comes from CsvExport::systemCode.
 */
#include "ObservationRecord.h"

#include "CsvExport.h"

SystemChoice SystemChoice::spatial(const QString &code)
{
    return {code, QString(), spatialReferenceSystem(code)};
}

SystemChoice SystemChoice::grid(const QString &code)
{
    return {code, QString(), gridSystem(code)};
}

SystemChoice SystemChoice::spatialTyped(const QString &text)
{
    return {CsvExport::systemCode(text), text, spatialReferenceSystem(text)};
}

SystemChoice SystemChoice::gridTyped(const QString &text)
{
    return {CsvExport::systemCode(text), text, gridSystem(text)};
}
