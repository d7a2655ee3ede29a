#pragma once

#include "ObservationRecord.h"

// The record the tests start from: one taxon, one observer, a Gauss-Krüger
// point in strip 3 with its radius and the minute-field grid system, no
// sample type, no grid reference. Each test changes what it is about.
ObservationRecord sampleRecord();
