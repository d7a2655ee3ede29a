#pragma once

#include <QStringList>

class QListWidget;
class QListWidgetItem;

// The observer check list: the names of the observer list, each with its
// tick, and names of a reopened record that the list lacks, marked as such.
namespace ObserverList {

// Marks an observer of a reopened record that the observer list lacks.
inline constexpr auto NotInListMark = " (nicht in der Liste)";

// One unticked item for each name.
void fill(QListWidget *list, const QStringList &names);
// The observer an item stands for.
QString nameOf(const QListWidgetItem *item);
// The ticked observers in list order.
QStringList ticked(const QListWidget *list);
// Ticks exactly these observers; a name the list lacks is added, marked,
// after the observer before it, so that the saved order stays.
void tick(QListWidget *list, const QStringList &names);

} // namespace ObserverList
