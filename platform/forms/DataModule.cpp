#include "DataModule.h"

#include <QPointer>

namespace forms {

TDataModule::TDataModule(QObject* owner) : QObject(owner) {}

TDataModule::~TDataModule() { freeChildrenReversed(this); }

void freeChildrenReversed(QObject* parent)
{
    // A child's destructor may free siblings (a data set its fields), so hold weak pointers.
    QList<QPointer<QObject>> children;
    for (QObject* child : parent->children())
        children.append(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete it->data();
}

}  // namespace forms
