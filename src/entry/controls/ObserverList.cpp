#include "ObserverList.h"

#include <QListWidget>

namespace ObserverList {

namespace {
constexpr Qt::ItemFlags ItemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
} // namespace

void fill(QListWidget *list, const QStringList &names)
{
    for (const QString &observer : names) {
        auto *item = new QListWidgetItem(observer, list);
        item->setFlags(ItemFlags);
        item->setCheckState(Qt::Unchecked);
    }
}

QString nameOf(const QListWidgetItem *item)
{
    const QVariant name = item->data(Qt::UserRole);
    return name.isValid() ? name.toString() : item->text();
}

QStringList ticked(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            names.append(nameOf(list->item(i)));
    return names;
}

void tick(QListWidget *list, const QStringList &names)
{
    // Names marked as not in the list belong to the record that is going.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->data(Qt::UserRole).isValid() && !names.contains(nameOf(list->item(i))))
            delete list->takeItem(i);
    int after = -1;
    for (const QString &name : names) {
        int row = -1;
        for (int i = 0; i < list->count() && row < 0; ++i)
            if (nameOf(list->item(i)) == name)
                row = i;
        if (row < 0) {
            row = after + 1;
            auto *item = new QListWidgetItem(name + QLatin1String(NotInListMark));
            item->setData(Qt::UserRole, name);
            item->setFlags(ItemFlags);
            item->setForeground(list->palette().color(QPalette::Disabled, QPalette::Text));
            item->setToolTip(QStringLiteral("Dieser Kartierer steht nicht in der Liste der Beobachter."));
            list->insertItem(row, item);
        }
        after = qMax(after, row);
    }
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(names.contains(nameOf(list->item(i))) ? Qt::Checked : Qt::Unchecked);
}

} // namespace ObserverList
