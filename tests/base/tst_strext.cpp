/*
 * Checks ExtractWordN, which returns the n-th field of a text cut at any character of a CharSet,
 * counting from one. The data rows fix how empty fields, out-of-range numbers and blanks are
 * treated, and the last test fixes that a character above the Latin-1 range, once added to a
 * CharSet, cuts nothing.
 */
#include <QTest>

#include "StrExt.h"

class TestStrExt : public QObject {
    Q_OBJECT
private slots:
    void extractWordN_data();
    void extractWordN();
    void charactersBeyondLatin1AreNoDelimiters();
};

void TestStrExt::extractWordN_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delims");
    QTest::addColumn<QString>("expected");

    // Adjacent delimiters enclose an empty word instead of being merged, so "a,,b" has three
    // words: "a", "" and "b".
    QTest::newRow("adjacent delimiters: word 1") << 1 << "a,,b"
                                                 << ","
                                                 << "a";
    QTest::newRow("adjacent delimiters: empty word 2") << 2 << "a,,b"
                                                       << ","
                                                       << "";
    QTest::newRow("adjacent delimiters: word 3") << 3 << "a,,b"
                                                 << ","
                                                 << "b";
    // A number past the last word yields an empty string, not an error.
    QTest::newRow("beyond the last word") << 4 << "a,,b"
                                          << ","
                                          << "";
    // A leading delimiter makes word 1 empty and shifts the rest, so ".5.2010" splits into "", "5"
    // and "2010".
    QTest::newRow("leading delimiter: empty word 1") << 1 << ".5.2010"
                                                     << "."
                                                     << "";
    QTest::newRow("leading delimiter: word 2") << 2 << ".5.2010"
                                               << "."
                                               << "5";
    QTest::newRow("leading delimiter: word 3") << 3 << ".5.2010"
                                               << "."
                                               << "2010";
    // Numbering starts at one; zero and negative n both give an empty string.
    QTest::newRow("N zero") << 0 << "a,b"
                            << ","
                            << "";
    QTest::newRow("N negative") << -1 << "a,b"
                                << ","
                                << "";
    // Both parentheses cut: the text before "(" is word 1 with its trailing blank, "GKr3" is word
    // 2, and the empty rest after ")" is word 3.
    QTest::newRow("combo code") << 2 << "Gauß-Krüger-Streifen 3 (GKr3)"
                                << "()"
                                << "GKr3";
    QTest::newRow("after the code") << 3 << "Gauß-Krüger-Streifen 3 (GKr3)"
                                    << "()"
                                    << "";
    QTest::newRow("text before the code") << 1 << "Gauß-Krüger-Streifen 3 (GKr3)"
                                          << "()"
                                          << "Gauß-Krüger-Streifen 3 ";
    QTest::newRow("no delimiter") << 1 << "Abies alba"
                                  << "."
                                  << "Abies alba";
    QTest::newRow("no delimiter, word 2") << 2 << "Abies alba"
                                          << "."
                                          << "";
    // Fields are not trimmed, so the blanks around "b" stay.
    QTest::newRow("blanks kept") << 2 << " a ; b ;"
                                 << ";"
                                 << " b ";
    // Any character of the set cuts, so "49,5;6,7" with ";," gives 49, 5, 6 and 7, and word 3 is
    // "6".
    QTest::newRow("two delimiter kinds") << 3 << "49,5;6,7"
                                         << ";,"
                                         << "6";
    QTest::newRow("empty text") << 1 << ""
                                << ","
                                << "";
}

void TestStrExt::extractWordN()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QFETCH(QString, delims);
    QFETCH(QString, expected);
    // The set is built one character at a time from the delims column, each added by its UTF-16
    // code.
    CharSet set;
    for (QChar c : delims)
        set.add(c.unicode());
    QCOMPARE(ExtractWordN(n, text, set), expected);
}

void TestStrExt::charactersBeyondLatin1AreNoDelimiters()
{
    CharSet set{u'×'}; // code 215: a delimiter
    set.add(u'ł');     // code 322: ignored
    QCOMPARE(ExtractWordN(2, QStringLiteral("a×b"), set), QStringLiteral("b"));
    // The code 322 character was left out of the set, so it cuts nothing and "ałb" stays one word.
    QCOMPARE(ExtractWordN(1, QStringLiteral("ałb"), set), QStringLiteral("ałb"));
}

// The tested function works on strings alone, so no application object is created.
QTEST_APPLESS_MAIN(TestStrExt)
#include "tst_strext.moc"
