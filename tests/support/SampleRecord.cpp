#include "SampleRecord.h"

ObservationRecord sampleRecord()
{
    ObservationRecord r;
    r.taxa = {{"Abies alba", "*", "", ""}};
    r.observers = {"Weber, Hans"};
    r.date = "01.05.2010";
    r.locality = "Wegrand";
    r.spatialReference = "2512345;5612345";
    r.system = SystemChoice::spatial("GKr3");
    r.radius = "10";
    r.gridSystem = SystemChoice::grid("QYX");
    return r;
}
