/*
 * Tests the taxon-name lookup: removing rank abbreviations, normalising typed names, and matching
 * typed words against a taxon list with TaxonIndex. Further cases cover the short list offered
 * while typing with this season's names first, the usage counts format and the split of an input
 * line into its four parts. findTaxa also checks that the short list agrees with the full search
 * for the same input.
 */
#include <QTest>

#include "TaxonLookup.h"
#include "TaxonUse.h"

class TestTaxonLookup : public QObject {
    Q_OBJECT
private slots:
    // What each rank removal in turn leaves, also where taking one out makes
    // another or the abbreviation is written in other letters.
    void ranksLeftOut_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("compared");
        QTest::newRow("subspecies") << "Achillea millefolium ssp. sudetica"
                                    << "Achillea millefolium sudetica";
        // A dotted word that is not a rank stays, whether it ends the name or another word
        // follows.
        QTest::newRow("no blank after the dot") << "Abies alba Mill."
                                                << "Abies alba Mill.";
        QTest::newRow("author's dot") << "Abies alba Mill. x"
                                      << "Abies alba Mill. x";
        QTest::newRow("upper case") << "Carex flava VAR. alpina"
                                    << "Carex flava alpina";
        // The long s counts as s, so ſsp. is removed just like ssp.
        QTest::newRow("long s folds") << "Carex flava \u017Fsp. x"
                                      << "Carex flava x";
        QTest::newRow("nvar before var") << "Mentha nvar. x"
                                         << "Mentha x";
        QTest::newRow("two abbreviations") << "Rosa f. x var. y"
                                           << "Rosa x y";
        // Removing nvar. from vnvar. ar. joins v and ar. into var., which is removed in turn,
        // leaving A b.
        QTest::newRow("one made by removing another") << "A vnvar. ar. b"
                                                      << "A b";
        // Removing nvar. and one blank from a.nvar.  b leaves a. and the other blank: A a. b.
        QTest::newRow("a new dot and blank") << "A a.nvar.  b"
                                             << "A a. b";
        // Removal is not bound to the start of a word: xvar. y gives xy.
        QTest::newRow("inside a word") << "Sorbus xvar. y"
                                       << "Sorbus xy";
    }
    void ranksLeftOut()
    {
        QFETCH(QString, entry);
        QFETCH(QString, compared);
        QCOMPARE(withoutRanks(entry), compared);
    }

    // The list shown while typing: the first entries, the total, the
    // season's names first.
    void firstMatches()
    {
        const TaxonIndex index({"Carex acuta", "Carex flacca", "Carex hirta", "Carex nigra", "Cirsium acaule"});
        // With a limit of 2 the entries are the first two matches in list order, while total
        // counts all four Carex names.
        TaxonIndex::FirstMatches m = index.findFirst("car", 2);
        QCOMPARE(m.entries, QStringList({"Carex acuta", "Carex flacca"}));
        QCOMPARE(m.total, 4);
        // Used counts put Carex hirta (5) before Carex nigra (1), then the rest follows in list
        // order; Cirsium acaule is used most but does not match car.
        m = index.findFirst("car", 3, {{"Carex nigra", 1}, {"Carex hirta", 5}, {"Cirsium acaule", 9}});
        QCOMPARE(m.entries, QStringList({"Carex hirta", "Carex nigra", "Carex acuta"}));
        QCOMPARE(m.total, 4);
        QCOMPARE(index.findFirst("x", 3).total, 0);
    }

    // The order of that list in a list with a duplicate: most used first,
    // list order among equals, a used name that does not match left out,
    // duplicates each in their place, used names not again among the rest.
    void typingListOrder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("limit");
        QTest::addColumn<TaxonUse::Counts>("used");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("total");
        const TaxonUse::Counts none;
        const TaxonUse::Counts season = {{"Carex nigra", 1}, {"Carex hirta", 5}, {"Cirsium acaule", 9}};
        QTest::newRow("genus") << "car" << 2 << none << QStringList{"Carex acuta", "Carex flacca"} << 5;
        // Both copies of Carex nigra count as used, so with a limit of 3 they fill the list after
        // Carex hirta; total counts the duplicate too, giving 5.
        QTest::newRow("used first") << "car" << 3 << season << QStringList{"Carex hirta", "Carex nigra", "Carex nigra"}
                                    << 5;
        QTest::newRow("used fill the list") << "car" << 1 << season << QStringList{"Carex hirta"} << 5;
        // With equal counts, used entries keep list order: the first Carex nigra, then Cirsium
        // acaule, then the duplicate Carex nigra; Carex acuta starts the unused rest, and all six
        // names match c.
        QTest::newRow("used among equals in list order")
            << "c" << 4 << TaxonUse::Counts{{"Cirsium acaule", 2}, {"Carex nigra", 2}}
            << QStringList{"Carex nigra", "Cirsium acaule", "Carex nigra", "Carex acuta"} << 6;
        // Every typed word must match, so car fl leaves Carex flacca alone, and used names that
        // fail to match never enter the list.
        QTest::newRow("second word") << "car fl" << 5 << season << QStringList{"Carex flacca"} << 1;
        QTest::newRow("used left out of the rest")
            << "car" << 5 << TaxonUse::Counts{{"Carex flacca", 3}}
            << QStringList{"Carex flacca", "Carex acuta", "Carex hirta", "Carex nigra", "Carex nigra"} << 5;
        QTest::newRow("used duplicate") << "car nig" << 5 << TaxonUse::Counts{{"Carex nigra", 3}}
                                        << QStringList{"Carex nigra", "Carex nigra"} << 2;
        QTest::newRow("none") << "x" << 3 << season << QStringList{} << 0;
        QTest::newRow("no second word") << "car x" << 3 << season << QStringList{} << 0;
    }
    void typingListOrder()
    {
        QFETCH(QString, typed);
        QFETCH(int, limit);
        QFETCH(TaxonUse::Counts, used);
        QFETCH(QStringList, entries);
        QFETCH(int, total);
        const TaxonIndex index(
            {"Carex acuta", "Carex flacca", "Carex hirta", "Carex nigra", "Cirsium acaule", "Carex nigra"});
        const TaxonIndex::FirstMatches m = index.findFirst(typed, limit, used);
        QCOMPARE(m.entries, entries);
        QCOMPARE(m.total, total);
    }

    // Each line is a count, a tab and a name; a missing, negative or non-numeric count drops the
    // line. Writing must read back to the same counts, with each line ending in a newline.
    void usageCounts()
    {
        const TaxonUse::Counts counts = TaxonUse::fromBytes(
            "2\tCarex flacca\n\tohne Zahl\n-1\tCarex hirta\nzwei\tCarex nigra\n7\tAbies alba");
        QCOMPARE(counts, TaxonUse::Counts({{"Carex flacca", 2}, {"Abies alba", 7}}));
        QCOMPARE(TaxonUse::fromBytes(TaxonUse::toBytes(counts)), counts);
        QCOMPARE(TaxonUse::toBytes(counts), QByteArray("7\tAbies alba\n2\tCarex flacca\n"));
    }
    void findTaxa_data();
    void findTaxa();
    void normalisation_data();
    void normalisation();
    void inputLine_data();
    void inputLine();
};

namespace {
// The shared list holds rank abbreviations in several spellings, a hybrid sign, umlauts, an entry
// with blanks around and inside, and a duplicate, so each row can aim at one of these.
const QStringList List = {
    "Abies alba",
    "Abies alba Mill.",
    "Abies grandis",
    "Achillea millefolium",
    "Achillea millefolium ssp. sudetica",
    "Achillea millefolium ssp. millefolium",
    "Achillea millefolium SSP. setacea",
    "×Festulolium loliaceum",
    "Festuca rubra",
    "Mentha ×piperita nvar. citrata",
    "Mentha ×piperita",
    "Rosa canina var. dumalis",
    "Equisetum arvense f. campestre",
    "Taraxacum sect. Ruderalia",
    "Rubus sect. corylifolii",
    "Abies nordmanniana alba",
    "Bärlapp öhrchen",
    "  Carex   remota",
    "Viola tricolor",
    "Viola tricolor",
};
} // namespace

// Each row searches a list with a typed name and expects the matching entries in list order; ach
// mil s, for example, reaches both Achillea entries whose third word after rank removal starts
// with s, through ssp. and SSP. alike, but not ssp. millefolium.
void TestTaxonLookup::findTaxa_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    const QStringList abiesAlba = {"Abies alba", "Abies alba Mill."};
    QTest::newRow("lower case") << List << "abi alba" << abiesAlba;
    QTest::newRow("upper case") << List << "ABI ALBA" << abiesAlba;
    QTest::newRow("blanks and tab around") << List << " \tabies alba  " << abiesAlba;
    QTest::newRow("genus inside the first word")
        << List << "Festu" << QStringList{"×Festulolium loliaceum", "Festuca rubra"};
    QTest::newRow("rank left out") << List << "Achillea millefolium sudetica"
                                   << QStringList{"Achillea millefolium ssp. sudetica"};
    QTest::newRow("short prefixes, ranks removed case-blind")
        << List << "ach mil s"
        << QStringList{"Achillea millefolium ssp. sudetica", "Achillea millefolium SSP. setacea"};
    QTest::newRow("nvar.") << List << "Mentha ×piperita citrata" << QStringList{"Mentha ×piperita nvar. citrata"};
    QTest::newRow("var.") << List << "ros can dum" << QStringList{"Rosa canina var. dumalis"};
    QTest::newRow("f.") << List << "equ arv cam" << QStringList{"Equisetum arvense f. campestre"};
    QTest::newRow("sect.") << List << "rub cor" << QStringList{"Rubus sect. corylifolii"};
    // Two blanks make an empty second word that fits any second word, so alba must match a third
    // word, which only Abies nordmanniana alba has.
    QTest::newRow("two blanks: word 2 empty") << List << "Abies  alba" << QStringList{"Abies nordmanniana alba"};
    // With two words typed, an entry's third word does not matter, so Abies alba Mill. matches as
    // well.
    QTest::newRow("mode 2 ignores word 3") << List << "abi alb" << abiesAlba;
    // After normalising, rud stays lower case and cannot match the capital R of Ruderalia.
    QTest::newRow("comparison respects case") << List << "tar rud" << QStringList{};
    QTest::newRow("umlauts stay as typed") << List << "bär öhr" << QStringList{"Bärlapp öhrchen"};
    // The typed capital Ö stays capital, and öhrchen begins lower case, so nothing matches.
    QTest::newRow("upper umlaut stays upper") << List << "bär Öhr" << QStringList{};
    QTest::newRow("× as typed") << List << "ment ×pip"
                                << QStringList{"Mentha ×piperita nvar. citrata", "Mentha ×piperita"};
    // Blanks before an entry are ignored, so carex reaches the entry that starts with blanks.
    QTest::newRow("entry blanks trimmed, inner blanks are words") << List << "carex" << QStringList{"  Carex   remota"};
    QTest::newRow("duplicates kept") << List << "vio tri" << QStringList{"Viola tricolor", "Viola tricolor"};
    QTest::newRow("empty name") << List << "" << QStringList{};
    QTest::newRow("only blanks") << List << "   " << QStringList{};
    QTest::newRow("unknown") << List << "Quercus" << QStringList{};
    QTest::newRow("empty list") << QStringList{} << "abi alba" << QStringList{};
    // At most three typed words count.
    QTest::newRow("fourth word ignored") << List << "ach mil sud xyz"
                                         << QStringList{"Achillea millefolium ssp. sudetica"};
}

// Beside the full search, findFirst with a limit of 3 must list the first three of the same
// matches and count all of them.
void TestTaxonLookup::findTaxa()
{
    QFETCH(QStringList, list);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const TaxonIndex index(list);
    QCOMPARE(index.find(name), expected);
    // The list shown while typing gives the same, its first entries.
    const TaxonIndex::FirstMatches first = index.findFirst(name, 3);
    QCOMPARE(first.entries, expected.first(qMin<qsizetype>(3, expected.size())));
    QCOMPARE(first.total, expected.size());
}

// The normalised form capitalises an ASCII first letter, lower-cases the rest, trims control
// characters and blanks at both ends, appends a blank and keeps at most 100 characters: 150 a's
// give A and 99 a's with no blank, while 99 b's give B, 98 b's and the blank.
void TestTaxonLookup::normalisation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("case") << "aBIES ALBA"
                          << "Abies alba ";
    QTest::newRow("umlaut first") << "äbc"
                                  << "äbc ";
    QTest::newRow("control characters trimmed") << "\x01 abies\t"
                                                << "Abies ";
    QTest::newRow("at most 99 after the first") << QString(150, u'a') << (u'A' + QString(99, u'a'));
    QTest::newRow("blank kept as the 100th character") << QString(99, u'b') << (u'B' + QString(98, u'b') + u' ');
}

void TestTaxonLookup::normalisation()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(normaliseTaxonName(name), expected);
}

// A line splits at dots into name, status, comment and count; an empty status becomes *, text
// after a fourth dot is dropped, and no part is trimmed.
void TestTaxonLookup::inputLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("all four") << "ach mil sud.2.am Wegrand.5" << QStringList{"ach mil sud", "2", "am Wegrand", "5"};
    QTest::newRow("empty status") << "abi alba" << QStringList{"abi alba", "*", "", ""};
    QTest::newRow("adjacent dots") << "abi alba..Kommentar" << QStringList{"abi alba", "*", "Kommentar", ""};
    QTest::newRow("after a fourth dot ignored") << "a.b.c.d.e" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("name empty") << ".2" << QStringList{"", "2", "", ""};
    QTest::newRow("not trimmed") << " a . b " << QStringList{" a ", " b ", "", ""};
}

void TestTaxonLookup::inputLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, parts);
    const TaxonInput input = parseTaxonInput(line);
    QCOMPARE(QStringList({input.name, input.status, input.comment, input.count}), parts);
}

QTEST_APPLESS_MAIN(TestTaxonLookup)
#include "tst_taxonlookup.moc"
