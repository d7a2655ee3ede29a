#pragma once

#include <future>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The parts of the taxon input line "name.status.comment.count".
struct TaxonInput {
    QString name;
    QString status; // "*" when typed empty
    QString comment;
    QString count;
};
TaxonInput parseTaxonInput(const QString &line);
// What a line holds after its fourth ".", which parseTaxonInput drops; empty
// when nothing but blanks would be lost.
QString textBeyondFourParts(const QString &line);

// An entry as it is compared: without its rank abbreviations ("nvar. ",
// "var. ", "nssp. ", "ssp. ", "f. ", "sect. "), every occurrence of each
// one in turn, letter case aside.
QString withoutRanks(const QString &entry);

// The name as it is compared: trimmed, one blank appended, the first letter
// upper case and at most 99 following characters lower case (A–Z only).
QString normaliseTaxonName(const QString &name);

// The Damerau–Levenshtein distance (adjacent transpositions, each letter
// edited once) of a and b, or limit + 1 when it is larger than limit.
int editDistance(QStringView a, QStringView b, int limit);
// The smallest distance of a typed word to a start of word (of the typed
// word's length, give or take limit letters), or limit + 1.
int prefixDistance(QStringView typed, QStringView word, int limit);
// How far a typed word may be off: 1 letter up to five letters, 2 above.
inline int nearWordLimit(qsizetype letters)
{
    return letters <= 5 ? 1 : 2;
}

// The taxon list prepared for lookup: for every entry the first three words of
// its comparison copy (rank abbreviations removed), made once when the list is
// loaded. Results are the entries themselves, in list order, duplicates kept.
class TaxonIndex {
public:
    TaxonIndex() = default;
    explicit TaxonIndex(const QStringList &entries);

    // Entries matching the abbreviated name: word 1 contained in the entry's
    // word 1, words 2 and 3 (where given) beginning the entry's words 2 and 3;
    // all comparisons respect letter case.
    QStringList find(const QString &sTaxkurz) const;

    // What find() gives, as a list shown while typing: its first `limit`
    // entries and how many there are in all. Entries counted in `used` come
    // first, the most used first; the rest keep the list order.
    struct FirstMatches {
        QStringList entries;
        qsizetype total = 0;
    };
    FirstMatches findFirst(const QString &sTaxkurz, int limit, const QHash<QString, int> &used = {}) const;

    // The entries counted in a season's use, found once in the list so that
    // each keystroke looks at them alone: most used first, list order among
    // equals.
    class UsedEntries {
        friend class TaxonIndex;
        struct Use {
            int count;
            qsizetype index;
        };
        std::vector<Use> byCount_;
        std::vector<bool> used_;
    };
    UsedEntries usedEntries(const QHash<QString, int> &used) const;
    FirstMatches findFirst(const QString &sTaxkurz, int limit, const UsedEntries &used) const;

    // When find() gives nothing: the entries whose words 1 to 3 lie within
    // a small edit distance of the typed words (nearWordLimit), the typed word
    // compared with the start of the entry's word of about its length, so an
    // abbreviation counts as well as a whole word. Letter case does not count.
    // Nearest first (the sum over the words), list order among equals; at
    // most `limit` entries.
    QStringList findNear(const QString &sTaxkurz, int limit = 12) const;

    qsizetype size() const { return entries_.size(); }

private:
    // The typed name's words and, for every distinct first word of the
    // list, whether the typed first word is in it.
    struct Typed {
        QString normalised;
        QStringView w1, w2, w3;
        int mode = 0; // how many words count, 0 for none
        std::vector<char> genusHit;
    };
    Typed prepare(const QString &sTaxkurz) const;
    bool matches(const Typed &typed, qsizetype i) const
    {
        return typed.genusHit[size_t(genusOf_[size_t(i)])] && (typed.mode < 2 || words_[i].w2.startsWith(typed.w2))
            && (typed.mode < 3 || words_[i].w3.startsWith(typed.w3));
    }
    // Calls take(i) for every matching entry i in list order until it
    // returns false.
    template<class Take>
    void forEachMatch(const Typed &typed, Take take) const;
    // Views into copies_, which holds the words of every entry's comparison
    // copy and is never changed. Word 1 is the entry's genus (genera_).
    struct Words {
        QStringView w2, w3;
    };
    QStringList entries_;
    QString copies_;
    QList<Words> words_;
    // The distinct first words (in copies_), how many entries have each, and
    // each entry's: a typed first word is looked for once per genus.
    std::vector<QStringView> genera_;
    std::vector<qsizetype> genusSize_;
    std::vector<qint32> genusOf_;
};

// A TaxonIndex made on a thread of its own, so that the window shows while a
// large list is still being prepared; the first lookup waits until it is made.
class PendingTaxonIndex {
public:
    void start(const QStringList &entries);
    // The index of the entries given to start(), an empty one before.
    const TaxonIndex &get() const;

private:
    std::shared_future<TaxonIndex> made_;
};
