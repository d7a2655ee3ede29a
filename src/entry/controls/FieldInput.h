#pragma once

#include <functional>

#include <QChar>

#include "Messages.h"
#include "Verdict.h"

class QLineEdit;

// What every part of the observation form does with a field's keys and a
// check's verdict.

bool isDigitKey(QChar c);

// Filters a key of an event field: only the allowed characters pass, Escape
// empties the field, Enter moves on when enterAccepted (if given) says so.
// False when the key was swallowed.
bool fieldKey(QLineEdit *edit, QChar &Key, const char16_t *allowed, const std::function<bool()> &enterAccepted = {});

// Shows a verdict as the checks do: one "Fehler: EConvertError" for each
// number that could not be converted, then the fault in a box of kind.
bool report(const Verdict &verdict, Messages::Kind kind);

// The notation a field takes, shown in the empty field (an example short
// enough for the field) and in full as its tooltip.
void showNotation(QLineEdit *edit, const QString &notation, const QString &example = QString());
