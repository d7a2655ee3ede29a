#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ObservationRecord.h"
#include "TaxonLookup.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;
class TStringGrid;

// The taxa of the record: the taxon input with its list while typing and its
// near names, the grid of taken taxa, deleting rows and bringing them back,
// and the season's count of taken taxa that puts them first while typing.
class TaxonEntry : public QObject {
    Q_OBJECT
public:
    // The controls this part owns; panel is where its hint, count and list go.
    struct Controls {
        QLineEdit *input;
        TStringGrid *grid;
        QWidget *panel;
    };
    // The index is made elsewhere and waited for at its first use; the
    // season's count lives in settingsDir.
    TaxonEntry(const Controls &controls, const PendingTaxonIndex &index, QString settingsDir, QWidget *dialogParent);

    // The grid's columns and its header row.
    void setupGrid();
    // A key typed into the taxon input: Enter looks the line up and takes
    // the taxon, Escape empties it.
    void keyPress(QChar &Key);
    QStringList findTaxa(const QString &sTaxkurz) const;
    // Deletes the current row, or all rows; undoDelete brings them back.
    void deleteCurrent();
    void deleteAll();
    void undoDelete();
    static void deleteGridRow(int Row, TStringGrid *Grid);

    // The grid's taxa below the header, and the grid holding exactly these.
    QList<TaxonRow> taxa() const;
    void setTaxa(const QList<TaxonRow> &taxa);
    // The taxon line being typed, and the control it is typed into.
    QString input() const;
    void setInput(const QString &text);
    QWidget *inputControl() const;

    // A saved record's taxa count for the season.
    void recordSaved(const QList<TaxonRow> &taxa);
    // Forgets the season's count after the user's consent.
    void resetUse();

    // The count of taxa under the grid, which follows the grid's bottom.
    QLabel *countLabel() const { return count_; }

private:
    // The list of matches shown while typing a taxon name.
    static constexpr int TypingListEntries = 12;
    struct DeletedTaxon {
        int row; // in grid numbering
        TaxonRow taxon;
    };
    void setupTypingList();
    void refreshTypingList();
    void placeTypingList();
    int typingEntries() const;
    void takeTypingEntry(const QString &taxon);
    // False when the taxon is in the grid already.
    bool addTaxon(const QString &taxon, const TaxonInput &input);
    // Adds the taxon, or beeps and says that it is in the grid already.
    void takeTaxon(const QString &taxon, const TaxonInput &input);
    void showHint(const QString &text);
    // The choice dialog over entries (with its own caption when given);
    // false when the user cancelled.
    bool chooseTaxon(const QStringList &entries, const QString &caption, QString &chosen);
    // True, with a beep and the line under the field, when the line holds
    // text beyond its fourth part.
    bool refuseLostText(const QString &line);
    TaxonRow taxonAt(int row) const;
    void setTaxonAt(int row, const TaxonRow &taxon);
    void showCount();

    Controls c_;
    const PendingTaxonIndex &index_;
    QString settingsDir_;
    QWidget *dialogParent_;
    QLabel *hint_ = nullptr;
    QLabel *count_ = nullptr;
    QListWidget *typingList_ = nullptr;
    // The taxon rows deleted last, for Ctrl+Z.
    QList<DeletedTaxon> deleted_;
    // How often each taxon went into a saved record this season.
    QHash<QString, int> used_;
    // Where those names stand in the list, found at the first keystroke or
    // once they change.
    std::optional<TaxonIndex::UsedEntries> usedEntries_;
    // The count file could not be written once this run: it was said.
    bool countFailureSaid_ = false;
};
