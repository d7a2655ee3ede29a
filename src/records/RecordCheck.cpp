/*
 * Runs the completeness check before a record is saved and returns the first fault in the order
 * the user is told about them, or nothing when all is complete. Missing entries come from
 * missing(), with invalidEntry false. Only the reference validator's own verdict is passed on,
 * with invalidEntry true, so the form can tell an error from an input check.
 */
#include "RecordCheck.h"

#include "CoordinateValidation.h"
#include "NembraError.h"
#include "TextFunctions.h"

namespace {

RecordFault missing(RecordField field, const char *message)
{
    return {field, Verdict::fault(QString::fromUtf8(message)), false};
}

} // namespace

std::optional<RecordFault> checkCompleteness(const ObservationRecord &record, bool radiusRequired)
{
    if (record.taxa.isEmpty())
        return missing(RecordField::TaxonInput, "Ohne Arten macht das Ganze keinen Sinn!");
    if (record.locality.isEmpty())
        return missing(RecordField::Locality, "Sie müssen einen Fundort eingeben");
    if (record.date.isEmpty())
        return missing(RecordField::Date, "Sie müssen ein Datum eingeben");

    // The reference and its system are judged as a pair (neither, only one, or both), and
    // checkReference runs only once both are given.
    const bool hasReference = !record.spatialReference.isEmpty();
    const bool hasSystem = record.system.given();
    if (!hasReference && !hasSystem)
        return missing(RecordField::SpatialReference,
                       "Sie müssen einen Raumbezug und ein passendes Raumbezugssystem eingeben");
    if (hasReference && !hasSystem)
        return missing(RecordField::ReferenceSystem, "Sie müssen ein Raumbezugssystem auswählen");
    if (!hasReference && hasSystem)
        return missing(RecordField::SpatialReference, "Sie müssen einen Raumbezug eingeben");
    const Verdict reference = checkReference(record.system.system, record.spatialReference);
    if (!reference.ok)
        return RecordFault{RecordField::SpatialReference, reference, true};

    if (radiusRequired && record.radius.isEmpty())
        return missing(RecordField::Radius, "Sie müssen einen Unschärferadius eingeben");
    // A radius is read even when it is not required: "0" gives a fault here, while "abc" throws
    // from this check instead of returning a fault.
    if (!record.radius.isEmpty()) {
        int value = 0;
        if (!toInt32(record.radius, &value))
            throw NembraError(QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(record.radius));
        if (value == 0)
            return missing(RecordField::Radius, "Ein Unschärferadius von 0 ist nicht möglich");
    }

    if (record.observers.isEmpty())
        return missing(RecordField::Observers, "Sie müssen mindestens einen Kartierer auswählen");
    return std::nullopt;
}
