#include "Component.h"

#include <QHash>
#include <QWidget>

namespace forms {

void Component::setParentComponent(QObject* parent)
{
    auto* self = dynamic_cast<QWidget*>(this);
    auto* parentWidget = qobject_cast<QWidget*>(parent);
    if (self && parentWidget)
        self->setParent(parentWidget);
}

bool Component::bindEvent(const QByteArray&, QObject*, const QMetaMethod&) { return false; }

bool Component::setSpecialProperty(const QByteArray&, const QVariant&) { return false; }

void invokeHandler(QObject* owner, const QMetaMethod& handler, void** args)
{
    void* noReturn = nullptr;
    if (!args[0])
        args[0] = noReturn;
    QMetaObject::metacall(owner, QMetaObject::InvokeMetaMethod, handler.methodIndex(), args);
}

TNotifyEvent notifyHandler(QObject* owner, const QMetaMethod& handler)
{
    return [owner, handler](QObject* sender) {
        void* args[] = {nullptr, &sender};
        invokeHandler(owner, handler, args);
    };
}

namespace {
QHash<QByteArray, ComponentMaker>& registry()
{
    static QHash<QByteArray, ComponentMaker> makers;
    return makers;
}
}  // namespace

void registerClass(const QByteArray& className, ComponentMaker maker) { registry().insert(className, std::move(maker)); }

QObject* createComponent(const QByteArray& className, QObject* owner)
{
    auto it = registry().constFind(className);
    return it == registry().constEnd() ? nullptr : (*it)(owner);
}

bool isRegistered(const QByteArray& className) { return registry().contains(className); }

}  // namespace forms
