/*
 * Matches typed taxon names against a list of entries. TaxonIndex stores, for each entry, a
 * comparison copy reduced to its first three words with rank abbreviations removed, and it gives
 * each distinct first word a genus id with an entry count. prepare normalises the typed text,
 * splits it into up to three words and marks the genera whose name contains the first typed word;
 * find and findFirst walk the entries with that result, and findNear ranks entries by a prefix
 * edit distance per word. PendingTaxonIndex builds the index on a separate thread.
 */
#include "TaxonLookup.h"

#include <algorithm>
#include <vector>

#include "StrExt.h"
#include "TextFunctions.h"

namespace {

const CharSet Dot{u'.'};

// Word 1 to 3 of a text in which every blank ends a word.
void splitThreeWords(QStringView text, QStringView &w1, QStringView &w2, QStringView &w3)
{
    // Each blank ends a word, so a trailing blank yields an empty next word and two blanks in a
    // row yield an empty middle word: "Poa annua " gives "Poa", "annua" and "".
    QStringView *words[] = {&w1, &w2, &w3};
    qsizetype start = 0;
    for (int i = 0; i < 3; ++i) {
        if (start > text.size()) {
            *words[i] = QStringView();
            continue;
        }
        qsizetype end = text.indexOf(u' ', start);
        if (end < 0)
            end = text.size();
        *words[i] = text.sliced(start, end - start);
        start = end + 1;
    }
}

// The rank abbreviations left out of an entry before it is compared, in the
// order they are removed.
const QString Ranks[] = {QStringLiteral("nvar. "), QStringLiteral("var. "), QStringLiteral("nssp. "),
                         QStringLiteral("ssp. "),  QStringLiteral("f. "),   QStringLiteral("sect. ")};

QStringView trimBlanks(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.sliced(b, e - b);
}

char16_t asciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

} // namespace

void appendWithoutRanks(QString &out, const QString &entry)
{
    // Every abbreviation ends with ". ". With that only once in the entry,
    // only the first abbreviation that ends there can go, unless taking it
    // out makes another ". ".
    const qsizetype end = entry.indexOf(QLatin1String(". "));
    if (end < 0) {
        out += entry;
        return;
    }
    if (entry.indexOf(QLatin1String(". "), end + 1) < 0) {
        const QString *ending = nullptr;
        for (const QString &rank : Ranks) {
            // The letters in front of ". ": "ssp. " has 3, and they are compared with the entry's
            // letters just before end.
            const qsizetype letters = rank.size() - 2;
            bool same = end >= letters;
            for (qsizetype k = 0; k < letters && same; ++k)
                same = entry[end - letters + k].toCaseFolded() == rank[k];
            if (same) {
                ending = &rank;
                break;
            }
        }
        if (!ending) {
            out += entry;
            return;
        }
        // For "Poa annua var. minor", end is 13, before is "Poa annua " and after is "minor",
        // which together give "Poa annua minor".
        const QStringView before = QStringView(entry).first(end - (ending->size() - 2));
        const QStringView after = QStringView(entry).sliced(end + 2);
        // A new ". " where the two parts meet needs the slow way.
        if (!(before.endsWith(u'.') && after.startsWith(u' '))) {
            out += before;
            out += after;
            return;
        }
    }
    QString copy = entry;
    for (const QString &rank : Ranks)
        copy.remove(rank, Qt::CaseInsensitive);
    out += copy;
}

QString withoutRanks(const QString &entry)
{
    QString out;
    appendWithoutRanks(out, entry);
    return out;
}

TaxonInput parseTaxonInput(const QString &line)
{
    TaxonInput input;
    input.name = ExtractWordN(1, line, Dot);
    input.status = ExtractWordN(2, line, Dot);
    // A line that gives no status gets "*".
    if (input.status.isEmpty())
        input.status = QStringLiteral("*");
    input.comment = ExtractWordN(3, line, Dot);
    input.count = ExtractWordN(4, line, Dot);
    return input;
}

QString textBeyondFourParts(const QString &line)
{
    // Everything from the fifth dot-separated part on, inner dots kept. A rest that holds only
    // blanks counts as none.
    const QString rest = line.section(u'.', 4);
    return rest.trimmed().isEmpty() ? QString() : rest;
}

QString normaliseTaxonName(const QString &name)
{
    // Blanks and control characters go at both ends.
    QString text = trimControls(name) + u' ';
    // Truncation comes after the blank is added, so a name over 99 characters loses that final
    // blank.
    text.truncate(100);
    // Only ASCII letters change case: "pOA ANNUA" becomes "Poa annua ".
    text[0] = QChar(asciiUpper(text[0].unicode()));
    for (qsizetype i = 1; i < text.size(); ++i)
        text[i] = QChar(asciiLower(text[i].unicode()));
    return text;
}

TaxonIndex::TaxonIndex(const QStringList &entries)
    : entries_(entries)
{
    // The first three words of every entry's comparison copy, one after the
    // other in one buffer, so that a lookup reads memory in order; the views
    // into it are made once the buffer is complete and does not move.
    struct Span {
        qsizetype at, size;
    };
    std::vector<Span> spans(size_t(entries.size()));
    // A rough size of 24 characters per entry reduces regrowth while the buffer is filled.
    copies_.reserve(entries.size() * 24);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qsizetype at = copies_.size();
        const QString &entry = entries[i];
        // Without a dot no rank abbreviation can occur.
        if (entry.contains(u'.'))
            appendWithoutRanks(copies_, entry);
        else
            copies_ += entry;
        // Blanks are trimmed only from the part just appended.
        QStringView text = trimBlanks(QStringView(copies_).sliced(at));
        qsizetype end = -1;
        // end starts at -1 and moves to the blank after each of up to three words, or to the end
        // of the text.
        for (int word = 0; word < 3 && end < text.size(); ++word) {
            end = text.indexOf(u' ', end + 1);
            if (end < 0)
                end = text.size();
        }
        const qsizetype start = text.data() - copies_.constData();
        // Cuts the buffer after the third word. Offsets are stored instead of views because
        // appending and squeeze may move the buffer.
        copies_.truncate(start + qMax<qsizetype>(0, end));
        spans[size_t(i)] = {start, copies_.size() - start};
    }
    copies_.squeeze();
    words_.resize(entries.size());
    genusOf_.resize(size_t(entries.size()));
    // Keys are views into copies_, valid because copies_ no longer changes.
    QHash<QStringView, qint32> genusIds;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Words &words = words_[i];
        QStringView w1;
        splitThreeWords(QStringView(copies_).sliced(spans[size_t(i)].at, spans[size_t(i)].size), w1, words.w2,
                        words.w3);
        const auto id = genusIds.constFind(w1);
        qint32 genus;
        if (id != genusIds.constEnd()) {
            genus = *id;
        } else {
            // The first time a word is seen it gets the next id, so ids follow first appearance in
            // the list.
            genus = qint32(genera_.size());
            genusIds.insert(w1, genus);
            genera_.push_back(w1);
            genusSize_.push_back(0);
        }
        genusOf_[size_t(i)] = genus;
        ++genusSize_[size_t(genus)];
    }
}

TaxonIndex::Typed TaxonIndex::prepare(const QString &sTaxkurz) const
{
    Typed typed;
    typed.normalised = normaliseTaxonName(sTaxkurz);
    splitThreeWords(typed.normalised, typed.w1, typed.w2, typed.w3);
    // mode is the number of typed words, counting from the first one that is non-empty.
    typed.mode = !typed.w3.isEmpty() ? 3 : !typed.w2.isEmpty() ? 2 : !typed.w1.isEmpty() ? 1 : 0;
    if (typed.mode == 0)
        return typed;
    typed.genusHit.resize(genera_.size());
    bool any = false;
    for (size_t g = 0; g < genera_.size(); ++g) {
        // The check is a case-sensitive substring test against the normalised word, so "Ranunc"
        // hits the genus "Ranunculus".
        typed.genusHit[g] = genera_[g].contains(typed.w1);
        any = any || typed.genusHit[g];
    }
    if (!any)
        typed.mode = 0;
    return typed;
}

template<class Take>
void TaxonIndex::forEachMatch(const Typed &typed, Take take) const
{
    if (typed.mode == 0)
        return;
    // Entries are visited in list order, and take returns false to stop the walk early.
    for (qsizetype i = 0; i < words_.size(); ++i)
        if (matches(typed, i) && !take(i))
            return;
}

QStringList TaxonIndex::find(const QString &sTaxkurz) const
{
    QStringList result;
    forEachMatch(prepare(sTaxkurz), [&](qsizetype i) {
        result.append(entries_[i]);
        return true;
    });
    return result;
}

TaxonIndex::UsedEntries TaxonIndex::usedEntries(const QHash<QString, int> &used) const
{
    UsedEntries found;
    // An empty map leaves used_ empty, which the isUsed check in findFirst reads as "nothing
    // used".
    if (used.isEmpty())
        return found;
    found.used_.resize(size_t(entries_.size()));
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const int count = used.value(entries_[i]);
        if (count > 0) {
            found.byCount_.push_back({count, i});
            found.used_[size_t(i)] = true;
        }
    }
    // The sort is stable, so entries with equal counts keep their list order.
    std::stable_sort(found.byCount_.begin(), found.byCount_.end(),
                     [](const UsedEntries::Use &a, const UsedEntries::Use &b) { return a.count > b.count; });
    return found;
}

TaxonIndex::FirstMatches TaxonIndex::findFirst(const QString &sTaxkurz, int limit,
                                               const QHash<QString, int> &used) const
{
    return findFirst(sTaxkurz, limit, usedEntries(used));
}

TaxonIndex::FirstMatches TaxonIndex::findFirst(const QString &sTaxkurz, int limit, const UsedEntries &used) const
{
    FirstMatches matches;
    const Typed typed = prepare(sTaxkurz);
    if (typed.mode == 0)
        return matches;
    // The used entries that match, most used first: a look at each.
    for (const UsedEntries::Use &use : used.byCount_) {
        if (matches.entries.size() >= limit)
            break;
        // An index outside this list is skipped rather than read.
        if (use.index < entries_.size() && this->matches(typed, use.index))
            matches.entries.append(entries_[use.index]);
    }
    const auto isUsed = [&](qsizetype i) { return size_t(i) < used.used_.size() && used.used_[size_t(i)]; };
    if (typed.mode == 1) {
        // Every entry of a genus that holds the typed word matches: the
        // total is theirs, and the list stops at its last place.
        for (size_t g = 0; g < genera_.size(); ++g)
            if (typed.genusHit[g])
                matches.total += genusSize_[g];
        if (matches.entries.size() >= limit)
            return matches;
        forEachMatch(typed, [&](qsizetype i) {
            // Used entries were already placed at the top, so they are skipped here to avoid
            // listing them twice.
            if (!isUsed(i))
                matches.entries.append(entries_[i]);
            return matches.entries.size() < limit;
        });
        return matches;
    }
    // With two or three words every match has to be visited to count the total, even after the
    // list is full.
    forEachMatch(typed, [&](qsizetype i) {
        ++matches.total;
        if (matches.entries.size() < limit && !isUsed(i))
            matches.entries.append(entries_[i]);
        return true;
    });
    return matches;
}

namespace {

// The edit distances of a to every start b[0, k) of b, k = 0 … |b|: the last
// row of the restricted Damerau–Levenshtein table, letter case not counted.
// Nothing once a whole row exceeds limit: no start of b comes nearer then.
// The rows are kept between calls: a search makes one call per entry word.
const std::vector<int> *distancesToStarts(QStringView a, QStringView b, int limit)
{
    // The buffers are per thread and keep their capacity between calls, so one search reuses them
    // for every entry word.
    thread_local std::vector<int> before, previous, current;
    thread_local std::vector<char16_t> lowerA, lowerB;
    const qsizetype n = a.size(), m = b.size();
    lowerA.resize(size_t(n));
    lowerB.resize(size_t(m));
    for (qsizetype i = 0; i < n; ++i)
        lowerA[size_t(i)] = asciiLower(a[i].unicode());
    for (qsizetype k = 0; k < m; ++k)
        lowerB[size_t(k)] = asciiLower(b[k].unicode());
    for (std::vector<int> *row : {&before, &previous, &current})
        row->resize(size_t(m + 1));
    // Row 0 is the distance from an empty a to the first k letters of b, which is k.
    for (qsizetype k = 0; k <= m; ++k)
        previous[size_t(k)] = int(k);
    const char16_t *x = lowerA.data(), *y = lowerB.data();
    for (qsizetype i = 1; i <= n; ++i) {
        int *cur = current.data();
        const int *prev = previous.data(), *bef = before.data();
        cur[0] = int(i);
        int rowMin = cur[0];
        for (qsizetype k = 1; k <= m; ++k) {
            int d = std::min(prev[k] + 1, cur[k - 1] + 1);
            d = std::min(d, prev[k - 1] + (x[i - 1] == y[k - 1] ? 0 : 1));
            // A swapped pair of neighbouring letters costs 1, counted from two rows back: "Poa"
            // against "Pao" gives 1.
            if (i > 1 && k > 1 && x[i - 1] == y[k - 2] && x[i - 2] == y[k - 1])
                d = std::min(d, bef[k - 2] + 1);
            cur[k] = d;
            rowMin = std::min(rowMin, d);
        }
        // Every later row is at least the smallest value of this one, so once all values exceed
        // limit no start of b can come within limit.
        if (rowMin > limit)
            return nullptr;
        // The three buffers rotate, leaving previous with the newest row. When a is empty, the
        // loop does not run and row 0 is returned.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return &previous;
}

} // namespace

int editDistance(QStringView a, QStringView b, int limit)
{
    // The distance is at least the difference in length, so a larger gap is rejected without
    // building any rows.
    if (std::abs(a.size() - b.size()) > limit)
        return limit + 1;
    const std::vector<int> *row = distancesToStarts(a, b, limit);
    // Results are capped at limit + 1, the single value that means "too far".
    return row ? std::min(row->back(), limit + 1) : limit + 1;
}

int prefixDistance(QStringView typed, QStringView word, int limit)
{
    // A word more than limit letters shorter than typed cannot come within limit.
    if (word.size() < typed.size() - limit)
        return limit + 1;
    const qsizetype longest = std::min(word.size(), typed.size() + limit);
    const std::vector<int> *row = distancesToStarts(typed, word.first(longest), limit);
    if (!row)
        return limit + 1;
    int best = limit + 1;
    // The best start of word has a length between typed.size() - limit and typed.size() + limit.
    // With limit 1, "Poa" against "Poaceae" finds the start "Poa" at distance 0.
    for (qsizetype k = std::max<qsizetype>(0, typed.size() - limit); k <= longest; ++k)
        best = std::min(best, (*row)[size_t(k)]);
    return best;
}

QStringList TaxonIndex::findNear(const QString &sTaxkurz, int limit) const
{
    const QString normalised = normaliseTaxonName(sTaxkurz);
    QStringView typed[3];
    splitThreeWords(normalised, typed[0], typed[1], typed[2]);
    int words = 0;
    while (words < 3 && !typed[words].isEmpty())
        ++words;
    // limit here is the number of results, not a distance.
    if (words == 0 || limit <= 0)
        return {};
    int limits[3] = {0, 0, 0};
    for (int w = 0; w < words; ++w)
        limits[w] = nearWordLimit(typed[w].size());
    struct Near {
        int distance;
        qsizetype index;
    };
    // The first word's distance, once for each genus.
    std::vector<int> genusDistance(genera_.size());
    // Entries that share a genus share this distance, so it is computed once per genus.
    for (size_t g = 0; g < genera_.size(); ++g)
        genusDistance[g] = genera_[g].isEmpty() ? limits[0] + 1 : prefixDistance(typed[0], genera_[g], limits[0]);
    std::vector<Near> found;
    for (qsizetype i = 0; i < words_.size(); ++i) {
        const int first = genusDistance[size_t(genusOf_[size_t(i)])];
        if (first > limits[0])
            continue;
        const QStringView entry[3] = {genera_[size_t(genusOf_[size_t(i)])], words_[i].w2, words_[i].w3};
        int sum = first;
        bool near = true;
        for (int w = 1; w < words && near; ++w) {
            // An entry with fewer words than were typed cannot match.
            if (entry[w].isEmpty()) {
                near = false;
                break;
            }
            const int d = prefixDistance(typed[w], entry[w], limits[w]);
            near = d <= limits[w];
            sum += d;
        }
        if (near)
            found.push_back({sum, i});
    }
    // Smaller summed distances come first, and a stable sort keeps list order among ties.
    std::stable_sort(found.begin(), found.end(), [](const Near &a, const Near &b) { return a.distance < b.distance; });
    QStringList result;
    for (size_t i = 0; i < found.size() && result.size() < limit; ++i)
        result.append(entries_[found[i].index]);
    return result;
}

void PendingTaxonIndex::start(const QStringList &entries)
{
    // The thread reads its own copy of the list, shared and never changed.
    made_ = std::async(std::launch::async, [entries] { return TaxonIndex(entries); }).share();
}

const TaxonIndex &PendingTaxonIndex::get() const
{
    static const TaxonIndex none;
    // Before start is called, an empty index is returned. After it, get blocks until the index is
    // built.
    return made_.valid() ? made_.get() : none;
}
