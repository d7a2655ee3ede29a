// Taxon lookup: every result is an entry of the list; the list shown while
// typing is the lookup's result with the season's names put first, and its
// total is the lookup's.
#include <algorithm>

#include "FuzzInput.h"
#include "TaxonLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList t = fuzzTexts(data, size, 1);
    const QString query = t.takeFirst();
    const TaxonIndex index(t);
    const QStringList all = index.find(query);
    for (const QString &found : all)
        FUZZ_ASSERT(t.contains(found));

    QHash<QString, int> used;
    for (qsizetype i = 0; i < t.size(); i += 2)
        used.insert(t[i], int(i % 3));
    constexpr int Limit = 4;
    const TaxonIndex::FirstMatches first = index.findFirst(query, Limit, used);
    FUZZ_ASSERT(first.total == all.size());
    std::vector<std::pair<int, QString>> season;
    QStringList expected;
    for (const QString &found : all)
        if (const int count = used.value(found); count > 0)
            season.emplace_back(count, found);
    std::stable_sort(season.begin(), season.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &s : season)
        expected.append(s.second);
    for (const QString &found : all)
        if (used.value(found) <= 0)
            expected.append(found);
    FUZZ_ASSERT(first.entries == expected.first(std::min<qsizetype>(Limit, expected.size())));
    return 0;
}
